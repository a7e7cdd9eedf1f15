#pragma once

// The four transfer kinds every object's Transfer routine is run with.
class TypeTreeTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;

#pragma once
// The build names, per test program, the class list of the libraries the program links.
#include TOLVU_LINKED_CLASSES_HEADER

// Enters the classes of every library this program links into the class registry, as
// engine start-up enters all of them.
inline void RegisterLinkedClasses()
{
    TOLVU_LINKED_CLASSES();
}

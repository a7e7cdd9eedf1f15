#pragma once
#include "External/kesrel/Library/ParserTree.h"
#include "External/kesrel/Library/ShaderNameServices.h"

#include <string>
#include <vector>

// Name tables for the parser while a test runs: property names get IDs in the order first
// seen, tags case-insensitively (spelled as first seen), keywords their index in order.
class TestShaderNames
{
public:
    TestShaderNames();
    ~TestShaderNames();
    TestShaderNames(const TestShaderNames&) = delete;
    TestShaderNames& operator=(const TestShaderNames&) = delete;

    static std::string PropertyName(int id);
    static std::string TagName(int id);
    static int PropertyID(const char* name);
    static int TagID(const char* name);
    static int KeywordIndex(const char* name);

private:
    Kesrel::ShaderNameFunctions m_Functions;
};

// The tree as indented text. Pass states list only what differs from the root defaults unless
// `fullStates` is set. Property references print as [name], tags as name=value.
std::string DumpShader(const Kesrel::ParserShader& shader, bool fullStates = false);
std::string DumpState(const Kesrel::ParserState& state, const char* indent, bool full);

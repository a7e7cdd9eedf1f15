/*
 * Gives shader tests a fixture that parses shader text against a recorded GL device, with no real
 * graphics context. SetUp builds the device and globals, then routes shader lookups by name to the
 * fixture's own table. Define fills that table, so a shader that others refer to must be defined
 * before the text that names it is built.
 */
#pragma once
#include "External/kesrel/Library/ShaderErrors.h"
#include "RecordingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

// A recording device with two texture units, the shader globals, and a name table of
// shaders built by the test that UsePass and Fallback find.
class ShaderBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limit must be in place before InitGraphicsCaps, and the caps before the device is
        // made.
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        InitShaderGlobals();
        GetShaderDeviceSupport() = ShaderDeviceSupport();
        s_Table = &table;
        SetShaderLookupFunction(&Lookup);
        // Drops the calls recorded during set-up, so a test counts only its own.
        gl.Clear();
    }
    void TearDown() override
    {
        // The lookup is unhooked before the shaders are deleted, so no lookup can return a
        // dangling pointer.
        SetShaderLookupFunction(nullptr);
        s_Table = nullptr;
        for (auto& entry : table)
            delete entry.second;
        GetShaderDeviceSupport() = ShaderDeviceSupport();
        SetGfxDevice(nullptr);
    }

    // Parses and builds; the tree is dropped at once, as the shader asset does.
    IntShader* Build(const std::string& text)
    {
        std::unique_ptr<Kesrel::ParserShader> tree;
        IntShader* shader = ParseShader(text.c_str(), text.size(), tree, errors);
        tree.reset();
        return shader;
    }
    // Builds and enters the shader in the name table under its name.
    IntShader* Define(const std::string& name, const std::string& text)
    {
        IntShader* shader = Build(text);
        EXPECT_NE(shader, nullptr) << name;
        if (shader)
            shader->UpdateSubShaderSelection();
        table[name] = shader;
        return shader;
    }
    bool HasMessage(const std::string& message) const
    {
        for (const auto& entry : errors.GetEntries())
            if (entry.message == message)
                return true;
        return false;
    }
    std::string Messages() const
    {
        std::string all;
        for (const auto& entry : errors.GetEntries())
            all += entry.message + " (line " + std::to_string(entry.line) + ")\n";
        return all;
    }

    // IDs follow sorted position: with "A" and "B" defined, "B" gets 1001. Defining a name that
    // sorts earlier shifts the later IDs.
    static IntShader* Lookup(const std::string& name, int* outID)
    {
        auto found = s_Table->find(name);
        if (found == s_Table->end())
        {
            *outID = 0;
            return nullptr;
        }
        *outID = 1000 + int(std::distance(s_Table->begin(), found));
        return found->second;
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    ShaderErrors errors;
    std::map<std::string, IntShader*> table;
    static inline std::map<std::string, IntShader*>* s_Table = nullptr;
};

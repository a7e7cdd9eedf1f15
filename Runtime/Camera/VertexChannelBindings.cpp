/*
 * Keeps the table of which mesh channel feeds each vertex input of a pass, with bit masks of the
 * bound targets and sources beside it. The valid flag says that the bound targets hold their
 * natural sources. Bind can clear that flag but not set it again, while Revalidate works it out
 * afresh from the table.
 */
#include "Runtime/Camera/VertexChannelBindings.h"

#include "Runtime/Utilities/StringUtility.h"

VertexChannelBindings::VertexChannelBindings() : m_TargetMask(0), m_SourceMask(0), m_Valid(true)
{
    for (int32_t& source : m_Sources)
        source = -1;
}

void VertexChannelBindings::Bind(int source, int target)
{
    if (target < 0 || target >= kTargetChannelCount)
        return;
    m_Sources[target] = source;
    m_TargetMask |= 1u << target;
    // A shift is defined for 0 to 31. Bind(3, 5) sets source bit 0x08 and target bit 0x20 and
    // leaves a valid table valid.
    if (source >= 0 && source < 32)
        m_SourceMask |= 1u << source;
    if (m_Valid)
        m_Valid = IsNaturalPair(source, target);
}

void VertexChannelBindings::BindAll(const int sources[kTargetChannelCount])
{
    for (int target = 0; target < kTargetChannelCount; ++target)
        if (sources[target] != -1)
            Bind(sources[target], target);
}

void VertexChannelBindings::Unbind(int target)
{
    if (target < 0 || target >= kTargetChannelCount)
        return;
    // The source keeps its bit: another target may still read it.
    m_TargetMask &= ~(1u << target);
    m_Sources[target] = -1;
    // The target's bit is already clear, so the pair just removed no longer counts against
    // validity.
    Revalidate();
}

void VertexChannelBindings::Revalidate()
{
    m_Valid = true;
    for (int target = 0; target < kTargetChannelCount && m_Valid; ++target)
        if (m_TargetMask & (1u << target))
            m_Valid = IsNaturalPair(m_Sources[target], target);
}

bool VertexChannelBindings::IsNaturalPair(int source, int target)
{
    // Indexed by source channel, so the rows follow that enum; normal and colour come in the
    // opposite order among the targets.
    static const int kNaturalTarget[kSourceChannelCount] = {
        kTargetVertex,         // position
        kTargetNormal,         // normal
        kTargetColor,          // colour
        kTargetTexCoord0,      // uv
        kTargetTexCoord0 + 1,  // uv1
        kTargetTexCoord0 + 2,  // tangent
    };
    return source >= 0 && source < kSourceChannelCount && kNaturalTarget[source] == target;
}

int ParseVertexChannelName(const char* name)
{
    static const char* const kNames[kSourceChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (!name)
        return -1;
    for (int source = 0; source < kSourceChannelCount; ++source)
        if (StrICmp(name, kNames[source]) == 0)
            return source;
    return -1;
}

/*
 * Fills a parser state with the values that hold until shader text changes them. Most are
 * literals, while the fog settings refer to properties by ID.
 */
#include "External/kesrel/Library/ParserState.h"
#include "External/kesrel/Library/ShaderNameServices.h"

namespace Kesrel
{
void ParserState::SetDefaults()
{
    // The constructor runs this, so the name functions must be usable before any ParserState is
    // created.
    const ShaderNameFunctions& names = GetShaderNameFunctions();
    name.clear();
    depthTest = kCompareLEqual;
    alphaTest = kCompareOff;
    alphaTestReference = ParserValue::Literal(0.0f);
    shininess = ParserValue::Literal(0.0f);
    cullMode = 2;
    depthWrite = 1;
    lighting = 0;
    alphaToMask = 0;
    blendSource = 1;
    blendDestination = 0;
    alphaBlendSource = 1;
    alphaBlendDestination = 0;
    // 8 + 4 + 2 + 1, so all four channels are written.
    colorMask = 15;
    color = ParserVector::Literal(0, 0, 0, 1);
    diffuse = ParserVector::Literal(0, 0, 0, 1);
    ambient = ParserVector::Literal(0, 0, 0, 1);
    specular = ParserVector::Literal(0, 0, 0, 1);
    emission = ParserVector::Literal(0, 0, 0, 1);
    separateSpecular = 0;
    fogStart = ParserValue::Reference(names.propertyID("tolvu_FogStart"));
    fogEnd = ParserValue::Reference(names.propertyID("tolvu_FogEnd"));
    fogDensity = ParserValue::Reference(names.propertyID("tolvu_FogDensity"));
    // Starting from a fresh vector drops old components; the ID then makes it a reference.
    fogColor = ParserVector();
    fogColor.propertyID = names.propertyID("tolvu_FogColor");
    fogMode = -1;
    depthOffsetFactor = 0.0f;
    depthOffsetUnits = 0.0f;
    colorMaterial = 0;
    channelBindings = VertexChannelBindings();
    tags.clear();
    lod = 0;
}
}

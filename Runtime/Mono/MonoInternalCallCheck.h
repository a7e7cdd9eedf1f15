#pragma once
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <string>
#include <vector>

// The internal-call methods an image declares, by registered name
// ("Namespace.Class::Method", nested classes as "Outer/Inner").
std::vector<std::string> ListInternalCallMethods(MonoImage* image);

struct InternalCallCheck
{
    std::vector<std::string> withoutBody;   // declared internal calls no registration covers
    std::vector<std::string> withoutMethod; // registrations that name no declared internal call
    std::vector<std::string> duplicates;    // names registered more than once
    bool Passed() const { return withoutBody.empty() && withoutMethod.empty() && duplicates.empty(); }
};

// Holds the images' declarations against the registrations (null images are skipped).
InternalCallCheck CheckInternalCalls(const std::vector<MonoImage*>& images,
                                     const std::vector<InternalCallName>& registered);

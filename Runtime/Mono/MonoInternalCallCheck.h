#pragma once
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>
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

// A declaration that does not match its row: "TolvuEngine.Object::get_name" and what differs.
struct InternalCallMismatch
{
    std::string name;
    std::string problem;
};

// Holds every internal-call method of the images against the signature of the row that
// registers it: the parameter count and types (the receiver first for an instance method),
// by-reference structures, the result, and the rules of the INTERNAL_CALL_, INTERNAL_get_
// and INTERNAL_set_ forms. Declarations without a row are the completeness check's.
std::vector<InternalCallMismatch> CheckInternalCallSignatures(const std::vector<MonoImage*>& images,
                                                              const std::vector<InternalCallName>& registered);

// The rows hash an assembly's generated bindings carry; false when it carries none.
bool ReadInternalCallHash(MonoImage* image, uint64_t& hash);
// Empty when the image carries no hash or the engine's own; else why it is refused,
// naming the assembly by its path.
std::string CheckInternalCallHash(MonoImage* image, const std::string& assemblyPath);

/*
 * Turns result codes into text, and keeps the call trace and the planned failures that Enter
 * consults. Enter notes a call's name and then hands back the oldest failure planned for that
 * name, using it up, or FMOD_OK when none is planned. FMOD_Kit_FailCall plans a failure and
 * FMOD_Kit_TakeCallTrace hands the trace over. One mutex guards both lists.
 */
#include "Kits/Audio/KitInternal.h"

#include <deque>
#include <mutex>

const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_CHANNEL_ALLOC: return "No channel is free: every channel plays a sound of higher priority. ";
    case FMOD_ERR_INITIALIZED: return "The sound system is set up already; this call belongs before init. ";
    case FMOD_ERR_UNINITIALIZED: return "The sound system is not set up; call init first. ";
    case FMOD_ERR_OUTPUT_INIT: return "The output could not be opened. ";
    case FMOD_ERR_MEMORY: return "Not enough memory. ";
    case FMOD_ERR_FILE_BAD: return "The sound data are damaged or cut short. ";
    case FMOD_ERR_FILE_COULDNOTSEEK: return "The data could not be read from the position asked for. ";
    case FMOD_ERR_FILE_EOF: return "The end of the data was reached before everything asked for was read. ";
    case FMOD_ERR_FILE_NOTFOUND: return "The sound file could not be opened. ";
    case FMOD_ERR_FORMAT: return "Unsupported file or audio format. ";
    case FMOD_ERR_INVALID_HANDLE: return "An invalid object handle was used. ";
    case FMOD_ERR_INVALID_PARAM: return "A parameter is out of range or not a number. ";
    case FMOD_ERR_NOTREADY: return "The data are not there yet; try again later. ";
    case FMOD_ERR_UNSUPPORTED: return "The operation is not supported by this sound system. ";
    case FMOD_ERR_INJECTED: return "The call was made to fail by a test. ";
    }
    // The switch has no default, so a code without a case of its own ends up here.
    return "Unknown error.";
}

namespace
{
std::mutex gTraceLock;
std::deque<std::pair<std::string, FMOD_RESULT>> gFailures;
std::vector<std::string> gTrace;
}

FMOD_RESULT audiokit::Enter(const char* call)
{
    std::lock_guard<std::mutex> guard(gTraceLock);
    // A full trace stops growing until it is taken; planned failures still work after that.
    if (gTrace.size() < 100000)
        gTrace.push_back(call);
    for (auto it = gFailures.begin(); it != gFailures.end(); ++it)
        if (it->first == call)
        {
            const FMOD_RESULT result = it->second;
            // Erasing invalidates the iterator, hence the return straight after. Two failures
            // planned for one name therefore hit the next two calls, in the order planned.
            gFailures.erase(it);
            return result;
        }
    return FMOD_OK;
}

void FMOD_Kit_FailCall(const std::string& call, FMOD_RESULT result)
{
    std::lock_guard<std::mutex> guard(gTraceLock);
    gFailures.emplace_back(call, result);
}

void FMOD_Kit_ClearFailures()
{
    std::lock_guard<std::mutex> guard(gTraceLock);
    gFailures.clear();
}

std::vector<std::string> FMOD_Kit_TakeCallTrace()
{
    std::lock_guard<std::mutex> guard(gTraceLock);
    std::vector<std::string> trace;
    // The swap empties the shared trace, so the next take starts from here.
    trace.swap(gTrace);
    return trace;
}

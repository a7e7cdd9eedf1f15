/*
 * Hands every caller the same record, built on first use.
 */
#include "Runtime/Export/ScriptPassState.h"

ScriptPassState& GetScriptPassState()
{
    static ScriptPassState state;
    return state;
}

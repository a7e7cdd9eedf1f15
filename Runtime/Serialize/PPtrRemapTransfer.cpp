/*
 * Binds the functor and starts the flag stack with an empty bottom entry.
 */
#include "Runtime/Serialize/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(GenerateIDFunctor& functor, bool writeBack, TransferOptions options)
    : TransferBase(options), m_Functor(functor), m_WriteBack(writeBack)
{
    m_InlineFlags[0] = 0;
}

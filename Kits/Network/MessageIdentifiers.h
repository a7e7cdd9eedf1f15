#pragma once
#include <cstdint>

// The message numbers the kit itself delivers as the first byte of a packet. The engine's
// own messages start at kMsgFirstUserMessage.
enum KitMessageIdentifier : uint8_t
{
    kMsgInternalPing = 1,
    kMsgRemoteProcedureCall = 11,
    kMsgConnectionRequestAccepted = 14,
    kMsgConnectionAttemptFailed = 15,
    kMsgNewIncomingConnection = 17,
    kMsgNoFreeIncomingConnections = 18,
    kMsgDisconnectionNotification = 19,
    kMsgConnectionLost = 20,
    kMsgPublicKeyMismatch = 21,
    kMsgConnectionBanned = 22,
    kMsgInvalidPassword = 23,
    kMsgModifiedPacket = 26,
    kMsgTimestamp = 27,
    kMsgPong = 28,
    // NAT punch-through with a facilitator (NatPunchthrough.h): the request, the target's
    // readiness, the facilitator's word to both sides and its probe of the target.
    kMsgNatOpenRequest = 67,
    kMsgNatProbeReady = 68,
    kMsgNatTargetNotConnected = 69,
    kMsgNatConnectTo = 70,
    kMsgNatTargetConnectionLost = 71,
    kMsgNatProbe = 72,
    kMsgNatPunchthroughFailed = 73,
    kMsgNatPunchthroughSucceeded = 74,
    // The lightweight database's requests (LightweightDatabase.h) and answers.
    kMsgDatabaseQuery = 75,
    kMsgDatabaseUpdateRow = 76,
    kMsgDatabaseRemoveRow = 77,
    kMsgDatabaseQueryReply = 78,
    kMsgDatabaseUnknownTable = 79,
    kMsgDatabaseIncorrectPassword = 80,
    // NAT type detection with a connection tester (NatTypeDetection.h): the request and the
    // tester's answer, the NAT type at byte 1.
    kMsgNatTypeDetectionRequest = 107,
    kMsgNatTypeDetectionResult = 108,
    kMsgFirstUserMessage = 127
};

// A time-stamped message: the identifier 27, the 64-bit kit time (milliseconds, network
// byte order), then the real identifier at this byte.
constexpr unsigned kTimestampedIdentifierOffset = 9;

// The time of a time-stamped message that starts at message.
inline uint64_t ReadMessageTime(const unsigned char* message)
{
    uint64_t time = 0;
    for (unsigned i = 1; i < kTimestampedIdentifierOffset; ++i)
        time = (time << 8) | message[i];
    return time;
}
inline void WriteMessageTime(unsigned char* message, uint64_t time)
{
    for (unsigned i = kTimestampedIdentifierOffset - 1; i >= 1; --i, time >>= 8)
        message[i] = uint8_t(time);
}

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The handshake's and the encrypted messages' cryptography, over OpenSSL's libcrypto.
namespace kitcrypto
{
constexpr size_t kNonceBytes = 32;
constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kMacBytes = 32;
constexpr size_t kKeyBytes = 32;
constexpr size_t kTagBytes = 16;
constexpr size_t kSealOverhead = 8 + kTagBytes;

bool RandomBytes(unsigned char* out, size_t count);
uint64_t RandomU64();

// HMAC-SHA256 of the message under the key.
void Hmac(const unsigned char* key, size_t keyLength, const unsigned char* message, size_t messageLength,
          unsigned char out[kMacBytes]);
// Equality in time independent of the contents.
bool SameBytes(const unsigned char* a, const unsigned char* b, size_t count);

// One side's X25519 key pair for one handshake.
class KeyExchange
{
public:
    KeyExchange();
    ~KeyExchange();
    KeyExchange(const KeyExchange&) = delete;
    KeyExchange& operator=(const KeyExchange&) = delete;
    bool Valid() const { return m_Key != nullptr; }
    const unsigned char* PublicKey() const { return m_Public; }
    // Both directions' keys from the shared secret with the other side's public key and
    // the server's nonce. False when the other key is unusable.
    bool Derive(const unsigned char otherPublic[kPublicKeyBytes], const unsigned char nonce[kNonceBytes], bool isServer,
                unsigned char sendKey[kKeyBytes], unsigned char receiveKey[kKeyBytes]);

private:
    void* m_Key = nullptr;
    unsigned char m_Public[kPublicKeyBytes] = {};
};

// ChaCha20-Poly1305 in one direction: each message carries its 64-bit counter, which
// with the direction makes the nonce. A counter opens once: a captured message delivered
// again is refused like a forged one. Messages may arrive out of order across channels (and
// a reliable one's resend late), so any counter within kReplayWindow below the highest
// opened one still opens once.
class Sealer
{
public:
    Sealer();
    ~Sealer();
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;
    void SetKey(const unsigned char key[kKeyBytes], uint32_t direction);
    bool HasKey() const { return m_HasKey; }
    // Appends counter, ciphertext and tag of the plain bytes to out.
    bool Seal(const unsigned char* plain, size_t length, std::vector<unsigned char>& out);
    // The same into a buffer of length + kSealOverhead bytes.
    bool Seal(const unsigned char* plain, size_t length, unsigned char* out);
    // The plain bytes of a sealed message; false when it fails authentication, its counter
    // was opened before or it lies kReplayWindow or more below the highest opened.
    bool Open(const unsigned char* sealed, size_t length, std::vector<unsigned char>& out);
    // The same into a buffer of length - kSealOverhead bytes.
    bool Open(const unsigned char* sealed, size_t length, unsigned char* out);

    static constexpr uint64_t kReplayWindow = 65536;

private:
    bool Opened(uint64_t counter) const;
    void Remember(uint64_t counter);

    void* m_Context = nullptr;
    unsigned char m_Key[kKeyBytes] = {};
    uint32_t m_Direction = 0;
    uint64_t m_Counter = 0;
    // Opened counters: bit (counter % kReplayWindow) for the window ending at m_Highest.
    std::vector<uint64_t> m_Opened;
    uint64_t m_Highest = 0;
    int m_Mode = 0;  // what the context was set up for: 1 sealing, 2 opening
    bool m_HasKey = false;
};
}

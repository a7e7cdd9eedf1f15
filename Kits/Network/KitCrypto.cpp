/*
 * Agrees two one-way keys with X25519 and HKDF-SHA256, then seals and opens messages under a
 * counter nonce with a replay window. A KeyExchange makes its key pair on construction, and Derive
 * turns the other side's public key and the nonce into a send key and a receive key. A Sealer
 * holds one key, and Seal and Open return false until SetKey has supplied it. Their vector
 * overloads size the buffer and leave the work to the pointer overloads, which share one cipher
 * context and track in m_Mode which way it is set up.
 */
#include "Kits/Network/KitCrypto.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>

namespace kitcrypto
{
bool RandomBytes(unsigned char* out, size_t count)
{
    // RAND_bytes reports success as exactly 1; other results count as failure, and out must then
    // not be used as random data.
    return RAND_bytes(out, int(count)) == 1;
}

uint64_t RandomU64()
{
    uint64_t value = 0;
    // Starting from 0 makes the loop run at least once, and a draw of 0 or of all ones is thrown
    // away, so neither is ever returned.
    while (value == 0 || value == ~uint64_t(0))
        if (!RandomBytes(reinterpret_cast<unsigned char*>(&value), sizeof value))
            value = uint64_t(reinterpret_cast<uintptr_t>(&value)) ^ 0x9E3779B97F4A7C15ull;
    return value;
}

void Hmac(const unsigned char* key, size_t keyLength, const unsigned char* message, size_t messageLength,
          unsigned char out[kMacBytes])
{
    // A zero-length key still gets a valid pointer, so the caller may pass null together with
    // length 0.
    static const unsigned char kEmptyKey = 0;
    unsigned int length = kMacBytes;
    HMAC(EVP_sha256(), keyLength != 0 ? key : &kEmptyKey, int(keyLength), message, messageLength, out, &length);
}

bool SameBytes(const unsigned char* a, const unsigned char* b, size_t count)
{
    return CRYPTO_memcmp(a, b, count) == 0;
}

KeyExchange::KeyExchange()
{
    // m_Key is set only once the public key has been copied out in full, so a failure at any step
    // leaves it null, Valid() false and Derive refusing to run.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1)
    {
        size_t length = kPublicKeyBytes;
        if (EVP_PKEY_get_raw_public_key(key, m_Public, &length) == 1 && length == kPublicKeyBytes)
            m_Key = key;
        else
            EVP_PKEY_free(key);
    }
    EVP_PKEY_CTX_free(context);
}

KeyExchange::~KeyExchange()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_Key));
}

// Both sides reach the same 64 bytes of key material because they feed HKDF the same secret, nonce
// and label; only isServer differs, so it must be true on exactly one side. The output keys are
// written only on success.
bool KeyExchange::Derive(const unsigned char otherPublic[kPublicKeyBytes], const unsigned char nonce[kNonceBytes],
                         bool isServer, unsigned char sendKey[kKeyBytes], unsigned char receiveKey[kKeyBytes])
{
    if (m_Key == nullptr)
        return false;
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, otherPublic, kPublicKeyBytes);
    if (peer == nullptr)
        return false;
    unsigned char secret[32];
    size_t secretLength = sizeof secret;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(m_Key), nullptr);
    bool ok = context != nullptr && EVP_PKEY_derive_init(context) == 1 && EVP_PKEY_derive_set_peer(context, peer) == 1 &&
              EVP_PKEY_derive(context, secret, &secretLength) == 1 && secretLength == sizeof secret;
    // The free functions accept null, and the context holds its own reference to the peer key, so
    // this cleanup serves the failed paths too.
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(peer);
    // An all-zero secret means a low-order public key: refuse it.
    unsigned char zero[32] = {};
    if (!ok || SameBytes(secret, zero, sizeof secret))
        return false;

    unsigned char keys[2 * kKeyBytes];
    EVP_PKEY_CTX* kdf = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    static const unsigned char kInfo[] = "tolvu network keys";
    // In and out: the room in keys going in, the bytes produced coming out, which is why it is
    // compared again after the derivation.
    size_t keysLength = sizeof keys;
    // The raw X25519 output is not used as a key itself. HKDF spreads it over both keys, with the
    // nonce as salt so that another nonce gives other keys, and the label without its terminating
    // zero.
    ok = kdf != nullptr && EVP_PKEY_derive_init(kdf) == 1 && EVP_PKEY_CTX_set_hkdf_md(kdf, EVP_sha256()) == 1 &&
         EVP_PKEY_CTX_set1_hkdf_salt(kdf, nonce, int(kNonceBytes)) == 1 &&
         EVP_PKEY_CTX_set1_hkdf_key(kdf, secret, int(secretLength)) == 1 &&
         EVP_PKEY_CTX_add1_hkdf_info(kdf, kInfo, int(sizeof kInfo - 1)) == 1 &&
         EVP_PKEY_derive(kdf, keys, &keysLength) == 1 && keysLength == sizeof keys;
    EVP_PKEY_CTX_free(kdf);
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok)
        return false;
    // The first key seals what the client sends, the second what the server sends.
    std::memcpy(sendKey, keys + (isServer ? kKeyBytes : 0), kKeyBytes);
    // The halves are crossed over: the server sends with bytes 32 to 63 and receives with 0 to 31,
    // the client the reverse, so one side's send key is the other's receive key.
    std::memcpy(receiveKey, keys + (isServer ? 0 : kKeyBytes), kKeyBytes);
    OPENSSL_cleanse(keys, sizeof keys);
    return true;
}

Sealer::Sealer() : m_Context(EVP_CIPHER_CTX_new()) {}

Sealer::~Sealer()
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(m_Context));
    OPENSSL_cleanse(m_Key, sizeof m_Key);
}

// Starts the counter and the replay window afresh, so a key that has already sealed messages must
// not be set again: its nonces would repeat. Both ends of one flow must pass the same direction,
// since it is part of the nonce but is not sent.
void Sealer::SetKey(const unsigned char key[kKeyBytes], uint32_t direction)
{
    std::memcpy(m_Key, key, kKeyBytes);
    m_Direction = direction;
    m_Counter = 0;
    // One bit for each counter in the window: 65536 / 64 = 1024 words.
    m_Opened.assign(kReplayWindow / 64, 0);
    m_Highest = 0;
    // Forces the next Seal or Open to load the new key into the context, which may still hold the
    // previous one.
    m_Mode = 0;
    m_HasKey = m_Context != nullptr;
}

namespace
{
// Four bytes of direction, then eight of counter, both with the high byte first. Direction 1 and
// counter 258 give 00 00 00 01 00 00 00 00 00 00 01 02.
void MakeNonce(uint32_t direction, uint64_t counter, unsigned char nonce[12])
{
    for (int i = 0; i < 4; ++i)
        nonce[i] = static_cast<unsigned char>(direction >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<unsigned char>(counter >> (56 - 8 * i));
}
}

bool Sealer::Seal(const unsigned char* plain, size_t length, std::vector<unsigned char>& out)
{
    // Bytes already in out are kept, and a failure cuts it back to this size.
    const size_t start = out.size();
    out.resize(start + kSealOverhead + length);
    if (!Seal(plain, length, out.data() + start))
    {
        out.resize(start);
        return false;
    }
    return true;
}

namespace
{
// The cipher fetched once: the implicit fetch behind EVP_chacha20_poly1305 is looked up
// anew at each use.
const EVP_CIPHER* Cipher()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}
}

// The cipher and key are set once per direction; each message sets only its nonce, and
// the tag goes through the context's parameters directly (not the older control calls,
// which are translated to them).
bool Sealer::Seal(const unsigned char* plain, size_t length, unsigned char* out)
{
    if (!m_HasKey || Cipher() == nullptr)
        return false;
    EVP_CIPHER_CTX* context = static_cast<EVP_CIPHER_CTX*>(m_Context);
    // Counted up before use, so the first message carries 1 and 0 stays invalid for Open. A seal
    // that fails later still uses up its number, which keeps a nonce from serving twice.
    const uint64_t counter = ++m_Counter;
    unsigned char nonce[12];
    MakeNonce(m_Direction, counter, nonce);
    // Only the counter half of the nonce travels; the receiver rebuilds the rest from its own
    // direction.
    std::memcpy(out, nonce + 4, 8);
    if (m_Mode != 1)
    {
        if (EVP_EncryptInit_ex2(context, Cipher(), m_Key, nullptr, nullptr) != 1)
            return false;
        m_Mode = 1;
    }
    // The layout is counter, ciphertext, tag: for 100 plain bytes the ciphertext starts at 8, the
    // tag at 108, and the whole takes 124.
    unsigned char* tag = out + 8 + length;
    OSSL_PARAM parameters[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, kTagBytes),
                               OSSL_PARAM_construct_end()};
    int written = 0;
    // The null cipher and key keep those already loaded and change the nonce alone. The tag exists
    // only after the final step, so it is fetched last.
    return EVP_EncryptInit_ex2(context, nullptr, nullptr, nonce, nullptr) == 1 &&
           EVP_EncryptUpdate(context, out + 8, &written, plain, int(length)) == 1 &&
           EVP_EncryptFinal_ex(context, out + 8 + written, &written) == 1 &&
           EVP_CIPHER_CTX_get_params(context, parameters) == 1;
}

bool Sealer::Open(const unsigned char* sealed, size_t length, std::vector<unsigned char>& out)
{
    out.clear();
    if (!m_HasKey || length < kSealOverhead)
        return false;
    out.resize(length - kSealOverhead);
    if (!Open(sealed, length, out.data()))
    {
        out.clear();
        return false;
    }
    return true;
}

// Plain bytes reach out before the tag is checked, so its contents count only when this returns
// true.
bool Sealer::Open(const unsigned char* sealed, size_t length, unsigned char* out)
{
    if (!m_HasKey || length < kSealOverhead || Cipher() == nullptr)
        return false;
    EVP_CIPHER_CTX* context = static_cast<EVP_CIPHER_CTX*>(m_Context);
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter = (counter << 8) | sealed[i];
    unsigned char nonce[12];
    // Sealing counts from 1; the window is checked before the work of opening and moved
    // only by a message that proved itself.
    if (counter == 0 || Opened(counter))
        return false;
    MakeNonce(m_Direction, counter, nonce);
    const size_t plainLength = length - kSealOverhead;
    unsigned char tag[kTagBytes];
    std::memcpy(tag, sealed + 8 + plainLength, kTagBytes);
    int written = 0;
    unsigned char scratch[1];
    // An empty message may come with a null out, which the cipher update would take as additional
    // data rather than as output, so it gets a real address instead.
    unsigned char* target = plainLength != 0 ? out : scratch;
    if (m_Mode != 2)
    {
        if (EVP_DecryptInit_ex2(context, Cipher(), m_Key, nullptr, nullptr) != 1)
            return false;
        m_Mode = 2;
    }
    // The expected tag comes with the nonce.
    OSSL_PARAM parameters[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, kTagBytes),
                               OSSL_PARAM_construct_end()};
    if (EVP_DecryptInit_ex2(context, nullptr, nullptr, nonce, parameters) != 1 ||
        EVP_DecryptUpdate(context, target, &written, sealed + 8, int(plainLength)) != 1 ||
        EVP_DecryptFinal_ex(context, target + written, &written) != 1)
        return false;
    Remember(counter);
    return true;
}

// Whether the counter was opened already, or lies too far below the highest to tell.
bool Sealer::Opened(uint64_t counter) const
{
    if (counter > m_Highest)
        return false;
    // With 70000 as the highest, 4465 is 65535 below and is still looked up, while 4464 is 65536
    // below and is refused: it shares its bit with 70000 itself.
    if (m_Highest - counter >= kReplayWindow)
        return true;
    const uint64_t bit = counter % kReplayWindow;
    return (m_Opened[bit / 64] >> (bit % 64)) & 1;
}

void Sealer::Remember(uint64_t counter)
{
    if (counter > m_Highest)
    {
        // The counters skipped over have not been opened: their bits are a lap old.
        if (counter - m_Highest >= kReplayWindow)
            std::fill(m_Opened.begin(), m_Opened.end(), 0);
        else
            for (uint64_t skipped = m_Highest + 1; skipped < counter; ++skipped)
            {
                // Going from 10 to 13 clears the bits of 11 and 12, so that either can still open
                // once if it arrives late.
                const uint64_t bit = skipped % kReplayWindow;
                m_Opened[bit / 64] &= ~(uint64_t(1) << (bit % 64));
            }
        m_Highest = counter;
    }
    const uint64_t bit = counter % kReplayWindow;
    m_Opened[bit / 64] |= uint64_t(1) << (bit % 64);
}
}

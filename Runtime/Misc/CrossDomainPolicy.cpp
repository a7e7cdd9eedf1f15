/*
 * Decides for each origin whether scripts may read what was downloaded from it. A URL is reduced
 * to scheme, host and port, and that string keys a process-wide map of records. A new record is
 * settled at once for an unreadable origin or the home origin; otherwise it starts a fetch, whose
 * callbacks collect the text and set the answer. The text goes through a small start-tag reader
 * and then the grant rules. The home origin is used both when a record is made and when a fetch
 * finishes, so changing it later leaves settled answers as they were.
 */
#include "Runtime/Misc/CrossDomainPolicy.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cctype>
#include <iterator>
#include <map>
#include <vector>

namespace
{
// A policy file is a few lines; anything much longer is not one.
const size_t kMaxPolicySize = 64 * 1024;

std::string g_HomeOrigin;

class OriginPolicy : public CrossDomainPolicyCheck, public URLConnectionDelegate
{
public:
    CrossDomainAnswer GetAnswer() const override { return m_Answer; }

    void Start(const std::string& origin)
    {
        // Stored before the connection starts, because the finish callback compares the final
        // URL's origin with it.
        m_Origin = origin;
        URLRequest request;
        request.url = origin + "/crossdomain.xml";
        std::string failure;
        m_Connection = URLConnection::Start(request, this, &failure);
        if (!m_Connection)
            m_Answer = kCrossDomainDenied;
    }
    void Grant() { m_Answer = kCrossDomainAllowed; }
    void Deny() { m_Answer = kCrossDomainDenied; }

    ~OriginPolicy() override
    {
        if (m_Connection && m_Connection->IsActive())
        {
            // Only at exit: the map keeps every policy for the process.
            m_Connection->Cancel();
            return;
        }
        delete m_Connection;
    }

    void DidReceiveResponse(int64_t) override {}
    void DidReceiveData(const uint8_t* data, size_t length) override
    {
        // Tested before appending, so the buffer never passes 65536 bytes: with 65000 held, a
        // block of 1000 would make 66000 and the fetch is cancelled.
        if (m_Body.size() + length > kMaxPolicySize)
        {
            // The finish callback tests this flag as well, so a body that was cut short cannot
            // grant anything.
            m_TooLarge = true;
            m_Connection->Cancel();
            return;
        }
        m_Body.append(reinterpret_cast<const char*>(data), length);
    }
    void DidFinishLoading() override
    {
        const int status = m_Connection->GetStatusCode();
        const std::string home = g_HomeOrigin.empty() ? std::string() : HostOf(g_HomeOrigin);
        // A policy answers only for the origin that serves it: one reached through a redirect
        // to another origin grants nothing.
        const bool ownOrigin = CrossDomainOrigin(m_Connection->GetFinalURL()) == m_Origin;
        m_Answer = status == 200 && ownOrigin && !m_TooLarge && CrossDomainPolicyGrants(m_Body, home)
                       ? kCrossDomainAllowed
                       : kCrossDomainDenied;
        // The record stays in the map for its answer alone; the text is not needed again.
        m_Body.clear();
    }
    void DidFailWithError(const std::string&) override { m_Answer = kCrossDomainDenied; }
    void DidCancel() override { m_Answer = kCrossDomainDenied; }

    static std::string HostOf(const std::string& origin)
    {
        const size_t start = origin.find("://") + 3;
        size_t end = origin.rfind(':');
        if (end == std::string::npos || end < start)
            end = origin.size();
        return origin.substr(start, end - start);
    }

private:
    CrossDomainAnswer m_Answer = kCrossDomainPending;
    std::string m_Origin;
    URLConnection* m_Connection = nullptr;
    std::string m_Body;
    bool m_TooLarge = false;
};

std::map<std::string, std::shared_ptr<OriginPolicy>>& Policies()
{
    static std::map<std::string, std::shared_ptr<OriginPolicy>> policies;
    return policies;
}

bool IsNameCharacter(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

struct Element
{
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The start tags of the text in order; comments, declarations and processing instructions
// are skipped. False when the text is not well enough formed to trust.
bool ReadStartTags(const std::string& text, std::vector<Element>& elements)
{
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos)
    {
        if (text.compare(i, 4, "<!--") == 0)
        {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "</") == 0)
        {
            const size_t end = text.find('>', i);
            if (end == std::string::npos)
                return false;
            i = end + 1;
            continue;
        }
        Element element;
        size_t p = i + 1;
        while (p < text.size() && IsNameCharacter(text[p]))
            element.name += ToLower(text[p++]);
        if (element.name.empty())
            return false;
        for (;;)
        {
            while (p < text.size() && isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= text.size())
                return false;
            if (text[p] == '>' || text.compare(p, 2, "/>") == 0)
            {
                // For "/>" p stands on the slash, so i lands on the '>'; the next search for '<'
                // passes over it.
                i = p + 1;
                break;
            }
            std::string name;
            while (p < text.size() && IsNameCharacter(text[p]))
                name += ToLower(text[p++]);
            while (p < text.size() && isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (name.empty() || p >= text.size() || text[p] != '=')
                return false;
            ++p;
            while (p < text.size() && isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= text.size() || (text[p] != '"' && text[p] != '\''))
                return false;
            const char quote = text[p++];
            const size_t close = text.find(quote, p);
            if (close == std::string::npos)
                return false;
            // A repeated attribute keeps its last value. Names were lowered above, but the value
            // keeps its case and its entities are not decoded.
            element.attributes[name] = text.substr(p, close - p);
            p = close + 1;
        }
        elements.push_back(std::move(element));
    }
    return true;
}

bool DomainMatches(const std::string& pattern, const std::string& host)
{
    if (pattern == "*")
        return true;
    if (host.empty())
        return false;
    const std::string p = ToLower(pattern);
    if (p.compare(0, 2, "*.") == 0)
    {
        const std::string suffix = p.substr(1); // ".example.com"
        return host == p.substr(2) ||
               (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
    }
    return p == host;
}
} // namespace

std::string CrossDomainOrigin(const std::string& url)
{
    const size_t separator = url.find("://");
    if (separator == std::string::npos)
        return std::string();
    const std::string scheme = ToLower(url.substr(0, separator));
    if (scheme != "http" && scheme != "https")
        return std::string();
    const size_t start = separator + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    std::string authority = url.substr(start, end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    authority = ToLower(authority);
    std::string host = authority;
    std::string port = scheme == "http" ? "80" : "443";
    const size_t colon = authority.rfind(':');
    // A colon with a ']' after it belongs to a bracketed IPv6 address: "[::1]" keeps the scheme's
    // port, while "[::1]:8080" is split at its last colon. A bare trailing colon also keeps the
    // scheme's port.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos)
    {
        host = authority.substr(0, colon);
        if (colon + 1 < authority.size())
            port = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::string();
    for (char c : port)
        if (!isdigit(static_cast<unsigned char>(c)))
            return std::string();
    return scheme + "://" + host + ":" + port;
}

bool CrossDomainPolicyGrants(const std::string& policyText, const std::string& requesterHost)
{
    std::vector<Element> elements;
    if (!ReadStartTags(policyText, elements) || elements.empty() || elements[0].name != "cross-domain-policy")
        return false;
    // A match does not end the loop, since a site-control element further down with "none" still
    // refuses everything.
    bool granted = false;
    for (size_t i = 1; i < elements.size(); ++i)
    {
        const Element& element = elements[i];
        if (element.name == "site-control")
        {
            auto permitted = element.attributes.find("permitted-cross-domain-policies");
            if (permitted != element.attributes.end() && ToLower(permitted->second) == "none")
                return false;
        }
        else if (element.name == "allow-access-from")
        {
            auto domain = element.attributes.find("domain");
            if (domain != element.attributes.end() && DomainMatches(domain->second, ToLower(requesterHost)))
                granted = true;
        }
    }
    return granted;
}

std::shared_ptr<CrossDomainPolicyCheck> RequestCrossDomainPolicy(const std::string& url)
{
    const std::string origin = CrossDomainOrigin(url);
    auto& policies = Policies();
    // A new origin gets a null pointer here, which marks it as not asked before. URLs without a
    // readable origin all share the record under "", which is denied.
    std::shared_ptr<OriginPolicy>& policy = policies[origin];
    if (policy)
        return policy;
    policy = std::make_shared<OriginPolicy>();
    if (origin.empty())
        policy->Deny();
    else if (!g_HomeOrigin.empty() && origin == g_HomeOrigin)
        policy->Grant();
    else
        policy->Start(origin);
    return policy;
}

void SetCrossDomainHomeOrigin(const std::string& url)
{
    g_HomeOrigin = CrossDomainOrigin(url);
}

void ResetCrossDomainPolicies()
{
    // A fetch still running keeps its record: its connection will still call it.
    auto& policies = Policies();
    // Erasing gives up only the map's share of a record; a request that still holds it can go on
    // reading its answer.
    for (auto it = policies.begin(); it != policies.end();)
        it = it->second->GetAnswer() == kCrossDomainPending ? std::next(it) : policies.erase(it);
}

#pragma once
#include <memory>
#include <string>

// Whether scripts may read what a web request downloaded. A request to the player's own
// origin may always be read; data from any other origin only when that origin grants it in
// the policy file it serves at "/crossdomain.xml" (an <allow-access-from domain="..."/>
// naming "*" or the player's host). Without a policy, with an error status or with one
// that grants nothing, scripts are refused. Each origin's file is fetched once, through the
// same connections as the requests, and its answer kept for the process.

enum CrossDomainAnswer
{
    kCrossDomainPending = 0,
    kCrossDomainAllowed = 1,
    kCrossDomainDenied = 2
};

// One origin's answer, shared by every request to it.
class CrossDomainPolicyCheck
{
public:
    virtual ~CrossDomainPolicyCheck() {}
    virtual CrossDomainAnswer GetAnswer() const = 0;
};

// The check for the URL's origin, starting its policy fetch when none was made yet. A URL
// whose origin cannot be read (no http or https scheme, no host) is denied at once.
std::shared_ptr<CrossDomainPolicyCheck> RequestCrossDomainPolicy(const std::string& url);

// "scheme://host:port" in lower case with the scheme's port made explicit; "" when the URL
// names no http or https origin. User information is not part of it.
std::string CrossDomainOrigin(const std::string& url);

// Whether the policy text grants a requester on requesterHost ("" when the player has no
// host of its own: only "*" grants it then).
bool CrossDomainPolicyGrants(const std::string& policyText, const std::string& requesterHost);

// The origin the player's own data came from ("" for local data, the default); requests to
// it need no policy.
void SetCrossDomainHomeOrigin(const std::string& url);

// Forgets every origin's answer (tests).
void ResetCrossDomainPolicies();

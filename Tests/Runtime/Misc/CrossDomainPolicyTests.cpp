// What a cross-domain policy file grants, and the origins requests are checked under.
#include "Runtime/Misc/CrossDomainPolicy.h"

#include <gtest/gtest.h>

namespace
{
std::string Policy(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<!-- a comment <allow-access-from domain=\"*\"/> -->\n"
           "<!DOCTYPE cross-domain-policy SYSTEM \"cross-domain-policy.dtd\">\n"
           "<cross-domain-policy>\n" + body + "</cross-domain-policy>\n";
}

TEST(CrossDomainPolicy, GrantsOnlyWhatItsAllowElementsName)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* requester;
        bool granted;
    } cases[] = {
        {"any domain", Policy("<allow-access-from domain=\"*\"/>"), "", true},
        {"any domain, single quotes", Policy("<allow-access-from domain='*' />"), "", true},
        {"nothing granted", Policy(""), "", false},
        {"only in a comment", Policy("<!-- <allow-access-from domain=\"*\"/> -->"), "", false},
        {"a named domain, no host of our own", Policy("<allow-access-from domain=\"games.example.com\"/>"), "", false},
        {"our host by name", Policy("<allow-access-from domain=\"games.example.com\"/>"), "Games.Example.com", true},
        {"a wildcard over our host", Policy("<allow-access-from domain=\"*.example.com\"/>"), "games.example.com", true},
        {"a wildcard over the bare domain", Policy("<allow-access-from domain=\"*.example.com\"/>"), "example.com", true},
        {"a wildcard is no suffix match", Policy("<allow-access-from domain=\"*.example.com\"/>"), "badexample.com",
         false},
        {"policies switched off",
         Policy("<site-control permitted-cross-domain-policies=\"none\"/><allow-access-from domain=\"*\"/>"), "", false},
        {"master-only policies", Policy("<site-control permitted-cross-domain-policies=\"master-only\"/>"
                                        "<allow-access-from domain=\"*\"/>"),
         "", true},
        {"another root element", "<policy><allow-access-from domain=\"*\"/></policy>", "", false},
        {"an HTML page", "<html><body>allow-access-from domain=\"*\"</body></html>", "", false},
        {"a broken tag", Policy("<allow-access-from domain=\"*/>"), "", false},
        {"empty", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.granted, CrossDomainPolicyGrants(c.text, c.requester)) << c.name;
}

TEST(CrossDomainPolicy, OriginsAreSchemeHostAndPortWithoutUserInformation)
{
    struct Case
    {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://Example.COM/a/b?c", "http://example.com:80"},
        {"https://example.com", "https://example.com:443"},
        {"http://user:pass@127.0.0.1:8080/x", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080?q=a@b", "http://127.0.0.1:8080"},
        {"http://[::1]/x", "http://[::1]:80"},
        {"http://[::1]:81/x", "http://[::1]:81"},
        {"file:///etc/hostname", ""},
        {"example.com/page", ""},
        {"http:///nohost", ""},
        {"http://host:port/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.origin, CrossDomainOrigin(c.url)) << c.url;
}

// A URL without an origin is refused without any request.
TEST(CrossDomainPolicy, AURLWithoutAnOriginIsDeniedAtOnce)
{
    EXPECT_EQ(kCrossDomainDenied, RequestCrossDomainPolicy("file:///etc/hostname")->GetAnswer());
    SetCrossDomainHomeOrigin("http://home.test:8000/Data/");
    EXPECT_EQ(kCrossDomainAllowed, RequestCrossDomainPolicy("http://HOME.test:8000/other/file")->GetAnswer());
    SetCrossDomainHomeOrigin("");
    ResetCrossDomainPolicies();
}
} // namespace

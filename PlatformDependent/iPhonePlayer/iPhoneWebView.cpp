/*
 * Passes the address on to the host just as it came.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWebView.h"
#include "Host/HostURL.h"

void OpenURL(const std::string& url)
{
    HostOpenURL(url);
}

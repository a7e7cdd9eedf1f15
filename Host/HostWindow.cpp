/*
 * Keeps the window's view pointers in the order they were added, with no null and no view twice.
 */
#include "Host/HostWindow.h"

#include <algorithm>

void HostWindow::AddSubview(HostView* view)
{
    if (view && std::find(m_Subviews.begin(), m_Subviews.end(), view) == m_Subviews.end())
        m_Subviews.push_back(view);
}

void HostWindow::RemoveSubview(HostView* view)
{
    m_Subviews.erase(std::remove(m_Subviews.begin(), m_Subviews.end(), view), m_Subviews.end());
}

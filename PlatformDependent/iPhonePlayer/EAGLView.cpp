/*
 * Joins a host view to a GL drawable and passes its touches to the engine. The constructor makes
 * the layer and registers the view as touch receiver; the four touch methods then forward each set
 * unchanged.
 */
#include "PlatformDependent/iPhonePlayer/EAGLView.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"

namespace
{
// Null when there is no back-end or it makes no drawable; the view copes by testing m_Layer.
std::unique_ptr<HostGLDrawable> MakeLayer(float width, float height)
{
    HostGLBackend* backend = HostGetGLBackend();
    std::unique_ptr<HostGLDrawable> layer = backend ? backend->CreateDrawable() : nullptr;
    if (layer)
        layer->SetBounds(width, height);
    return layer;
}
}

EAGLView::EAGLView(float width, float height)
    : HostView(HostLayerKind::kGLSurface), m_Layer(MakeLayer(width, height))
{
    SetMultipleTouchEnabled(true);
    m_ExclusiveTouch = true;
    HostSetTouchReceiver(this);
}

EAGLView::~EAGLView()
{
    // A newer view may already be the receiver, and its registration must survive this one.
    if (HostGetTouchReceiver() == this)
        HostSetTouchReceiver(nullptr);
}

void EAGLView::SetContentScaleFactor(float scale)
{
    if (m_Layer)
        m_Layer->SetContentsScale(scale);
}

void EAGLView::TouchesBegan(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    EngineTouchesBegan(touches, allTouches);
}

void EAGLView::TouchesMoved(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    EngineTouchesMoved(touches, allTouches);
}

void EAGLView::TouchesEnded(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    EngineTouchesEnded(touches, allTouches);
}

void EAGLView::TouchesCancelled(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    EngineTouchesCancelled(touches, allTouches);
}

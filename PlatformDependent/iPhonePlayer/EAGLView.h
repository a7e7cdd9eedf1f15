#pragma once
#include "Host/HostGL.h"
#include "Host/HostTouches.h"
#include "Host/HostWindow.h"

#include <memory>

// The game's view: drawn by OpenGL ES through its layer (the host's drawable), with
// multiple and exclusive touch, handing every touch set it receives to the engine's
// touch entry points. While it exists it is the host's touch receiver.
class EAGLView : public HostView, public HostTouchReceiver
{
public:
    // The frame in points. Without a GL back-end the view has no layer.
    EAGLView(float width, float height);
    ~EAGLView() override;
    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    HostGLDrawable* GetLayer() const { return m_Layer.get(); }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    float GetContentScaleFactor() const { return m_Layer ? m_Layer->GetContentsScale() : 1.0f; }
    void SetContentScaleFactor(float scale);

    void TouchesBegan(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) override;
    void TouchesMoved(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) override;
    void TouchesEnded(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) override;
    void TouchesCancelled(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches) override;

private:
    std::unique_ptr<HostGLDrawable> m_Layer;
    bool m_ExclusiveTouch = false;
};

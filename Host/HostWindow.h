#pragma once
#include <vector>

// The application window and the views inside it, as far as the engine looks at them:
// it finds its drawing view by the kind of layer behind it. A window back-end attaches
// its own data through the native pointers.
enum class HostLayerKind
{
    kPlain,
    kGLSurface  // a view drawn by OpenGL ES
};

class HostView
{
public:
    explicit HostView(HostLayerKind layer, void* native = nullptr) : m_Layer(layer), m_Native(native) {}
    HostLayerKind GetLayerKind() const { return m_Layer; }
    void* GetNative() const { return m_Native; }
    // Whether the view receives more than one finger at a time.
    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }

private:
    HostLayerKind m_Layer;
    void* m_Native;
    bool m_MultipleTouch = false;
};

class HostWindow
{
public:
    explicit HostWindow(void* native = nullptr) : m_Native(native) {}
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The window does not own its views; a view must outlive its place in the window.
    void AddSubview(HostView* view);
    void RemoveSubview(HostView* view);
    const std::vector<HostView*>& GetSubviews() const { return m_Subviews; }
    void* GetNative() const { return m_Native; }

private:
    std::vector<HostView*> m_Subviews;
    void* m_Native;
};

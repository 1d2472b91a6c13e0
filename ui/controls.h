// Thin wrappers over one control of the innermost dialog, addressed by id.
// A wrapper does nothing until DDX_Control has bound it.
#pragma once

#include "window_layer.h"

namespace korvel::ui {

class CControl {
public:
    void Attach(WindowLayer& layer, int id) {
        m_layer = &layer;
        m_id = id;
    }

    Text GetWindowText() const {
        return m_layer != nullptr ? m_layer->GetControlText(m_id) : Text();
    }
    void SetWindowText(const Text& text) {
        if (m_layer != nullptr) {
            m_layer->SetControlText(m_id, text);
        }
    }
    void EnableWindow(bool enable) {
        if (m_layer != nullptr) {
            m_layer->EnableControl(m_id, enable);
        }
    }

protected:
    WindowLayer* m_layer = nullptr;
    int m_id = 0;
};

class CButton : public CControl {
public:
    bool GetCheck() const { return m_layer != nullptr && m_layer->IsChecked(m_id); }
    void SetCheck(bool checked) {
        if (m_layer != nullptr) {
            m_layer->SetChecked(m_id, checked);
        }
    }
};

class CEdit : public CControl {
public:
    // The box's text as a path (WindowLayer::GetControlPath).
    fs::NativeString GetWindowPath() const {
        return m_layer != nullptr ? m_layer->GetControlPath(m_id) : fs::NativeString();
    }
    void SetWindowPath(const fs::NativeString& path) {
        if (m_layer != nullptr) {
            m_layer->SetControlPath(m_id, path);
        }
    }
};

}  // namespace korvel::ui

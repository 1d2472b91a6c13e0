// Thin wrappers over one control of the innermost dialog, addressed by id.
// A wrapper does nothing until DDX_Control has bound it.
#pragma once

#include "window_layer.h"

namespace korvel::ui {

class CControl {
public:
    void Attach(WindowLayer& layer, int id) {
        layer_ = &layer;
        id_ = id;
    }
    int GetDlgCtrlID() const { return id_; }

    Text GetWindowText() const { return layer_ != nullptr ? layer_->GetControlText(id_) : Text(); }
    void SetWindowText(const Text& text) {
        if (layer_ != nullptr) {
            layer_->SetControlText(id_, text);
        }
    }
    void EnableWindow(bool enable) {
        if (layer_ != nullptr) {
            layer_->EnableControl(id_, enable);
        }
    }

protected:
    WindowLayer* layer_ = nullptr;
    int id_ = 0;
};

class CButton : public CControl {
public:
    bool GetCheck() const { return layer_ != nullptr && layer_->IsChecked(id_); }
    void SetCheck(bool checked) {
        if (layer_ != nullptr) {
            layer_->SetChecked(id_, checked);
        }
    }
};

class CEdit : public CControl {
public:
    // The box's text as a path (WindowLayer::GetControlPath).
    fs::NativeString GetWindowPath() const {
        return layer_ != nullptr ? layer_->GetControlPath(id_) : fs::NativeString();
    }
    void SetWindowPath(const fs::NativeString& path) {
        if (layer_ != nullptr) {
            layer_->SetControlPath(id_, path);
        }
    }
};

// Shows the wait cursor for its lifetime, so that a command ended by an
// exception still gives the normal cursor back.
class CWaitCursor {
public:
    explicit CWaitCursor(WindowLayer& layer) : layer_(layer) { layer_.BeginWaitCursor(); }
    ~CWaitCursor() { layer_.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    WindowLayer& layer_;
};

}  // namespace korvel::ui

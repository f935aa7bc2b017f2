#pragma once
// The about window: product name and the running program's version.
#include "win/Controls.h"
#include "win/FixedForm.h"
#include "win/Gdi.h"

#include <string>

class TFormInfo : public TFixedForm {
public:
    static constexpr int kButtonOK = 1; // IDOK: Enter presses it

    void Create(HWND owner);
    std::wstring VersionText() const;

    void FormCreate();
    void ButtonOKClick();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int oldDpi) override;

private:
    void LoadIcon();

    TLabel labelTitle_;
    TLabel LabelVersion;
    HWND imageIcon_ = nullptr;
    TButton ButtonOK;
    UniqueIcon icon_; // in the size of the window's DPI
};

#pragma once
// The about window: product name and the running program's version.
#include "win/FixedForm.h"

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

private:
    HWND labelTitle_ = nullptr;
    HWND LabelVersion = nullptr;
    HWND imageIcon_ = nullptr;
    HWND ButtonOK = nullptr;
};

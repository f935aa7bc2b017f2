#pragma once
// The settings dialog.
#include "win/FixedForm.h"

class TFormConfig : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

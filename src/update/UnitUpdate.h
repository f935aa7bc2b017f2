#pragma once
// The update window: checks for a newer version and downloads it.
#include "win/FixedForm.h"

class TFormUpdate : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

#pragma once
// The progress window of a backup run, with its confirmation page.
#include "win/FixedForm.h"

class TFormProgress : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

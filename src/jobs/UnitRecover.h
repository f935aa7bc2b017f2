#pragma once
// The missed-run dialog: offers to catch up a fixed-time backup that was missed.
#include "win/FixedForm.h"

class TFormRecover : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

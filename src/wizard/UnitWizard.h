#pragma once
// The job wizard: creates and edits backup jobs.
#include "win/FixedForm.h"

class TFormWizard : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

#pragma once
// The job wizard: creates and edits backup jobs.
#include "win/FixedForm.h"

// What the wizard needs of the main window; it never includes the main window itself.
class TWizardHost {
public:
    virtual ~TWizardHost() = default;
};

class TFormWizard : public TFixedForm {
public:
    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);
};

#pragma once
#include "ui/Dialog.h"

// The About box: its first line shows versionCaption.
class AboutDialog : public ui::Dialog {
public:
    AboutDialog();

protected:
    BOOL OnInitDialog() override;
};

#pragma once
// The About box: the product's name, version, comments and legal notice.
class wxWindow;

void showAboutDialog(wxWindow *parent);

// Splash: the IDE's start-up form. It is a TForm owned by the application (so its first form
// component, where add-ins look for it), named "SplashForm", 420 x 280 outer size, centred on
// a 1024 x 768 screen, shown while the add-ins load and hidden (not freed) afterwards, so that
// what add-ins put on it can still be inspected.
#pragma once

#include "classlib/Forms.h"
#include "qzhost/output/Output.h"

namespace qzhost {

// Creates and shows the splash form; the application owns it.
classlib::TForm* CreateSplashForm(classlib::TApplication& application);

// {"type":"splash","form":{...} or null,"components":[...]} for the application's first form
// component (null when it has none) and the components that form owns.
Json DescribeSplash(const classlib::TApplication& application);

// The text form of DescribeSplash's object.
void AddSplashText(Output& output);

}  // namespace qzhost

// DialogDescription: a modal form as the host shows it, as JSON objects: the form, and each
// component it owns with the fields that the class registry (classlib/ClassRegistry.h) gives
// for its class. The host adds no fields of its own beyond the component's class.
//
// Borrows the form while it describes it; owns nothing.
#pragma once

#include <string>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "qzhost/output/Output.h"

namespace qzhost {

// The name the host shows for a form: its component name, or its class when it has none.
std::string FormName(const classlib::TCustomForm& form);

// The name a component of form goes by in the dump: its name, the form's, or "#N" (its place
// among the form's components) for an unnamed one; null for null.
Json ComponentNameJson(const classlib::TCustomForm& form, const classlib::TComponent* component);

// {"type":"dialog",...}: the form and every component it owns, in creation order.
Json DescribeDialog(const classlib::TCustomForm& form);

// The sub-items of a menu item (a pop-up menu's Items()): caption, name, enabled, visible,
// checked and their own sub-items.
Json MenuItemsJson(const classlib::TMenuItem& parent);

}  // namespace qzhost

// Visibility of the class library's classes: default, so that the host and every add-in
// (built with hidden visibility) share one vtable and type identity for each class.
#pragma once

#define CLASSLIB_API __attribute__((visibility("default")))

/*
 * Creates a borderless splash form in the middle of a fixed 1024 by 768 screen and describes the
 * application's first form as a "splash" event. DescribeSplash gathers geometry, parents and
 * picture sizes into JSON; RenderSplash turns the same JSON into text once AddSplashText has
 * registered it. The two share their key names, so a key changed in one must be changed in the
 * other.
 */
#include "qzhost/modal/Splash.h"

#include "classlib/ExtCtrls.h"

namespace qzhost {

namespace {
// A fixed size rather than the real display's, so the computed position is the same on every
// machine.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kSplashWidth = 420;
constexpr int kSplashHeight = 280;

// Walks the application's components in index order and returns the first that is a form, whatever
// its name; null when there is none.
const classlib::TCustomForm* FirstForm(const classlib::TApplication& application) {
  for (int i = 0; i < application.ComponentCount(); ++i)
    if (auto* form = dynamic_cast<const classlib::TCustomForm*>(application.Component(i)))
      return form;
  return nullptr;
}
}  // namespace

// The form is built with the application as constructor argument and is not deleted here; the
// returned pointer is for the caller's use.
classlib::TForm* CreateSplashForm(classlib::TApplication& application) {
  auto* form = new classlib::TForm(&application);
  form->SetName("SplashForm");
  form->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
  form->SetPosition(classlib::TPosition::poScreenCenter);
  // Centres the form by hand: (1024 - 420) / 2 = 302 from the left and (768 - 280) / 2 = 244 from
  // the top.
  form->SetBounds((kScreenWidth - kSplashWidth) / 2, (kScreenHeight - kSplashHeight) / 2,
                  kSplashWidth, kSplashHeight);
  // Shown last, when name, border and bounds are already in place.
  form->Show();
  return form;
}

Json DescribeSplash(const classlib::TApplication& application) {
  const classlib::TCustomForm* form = FirstForm(application);
  Json components = Json::array();
  // Stays null when the application has no form; the event then has an empty component list as
  // well, and the text form says so.
  Json formJson = nullptr;
  if (form != nullptr) {
    formJson = {{"class", form->ClassName()}, {"name", JsonText(form->Name())},
                {"left", form->Left()},       {"top", form->Top()},
                {"width", form->Width()},     {"height", form->Height()},
                {"visible", form->Visible()}};
    for (int i = 0; i < form->ComponentCount(); ++i) {
      const classlib::TComponent* component = form->Component(i);
      // Every key gets a default first, so non-visual components have the same shape as controls
      // and the renderer can test for null instead of for a missing key.
      Json c = {{"class", component->ClassName()},
                {"name", JsonText(component->Name())},
                {"left", nullptr},
                {"top", nullptr},
                {"width", nullptr},
                {"height", nullptr},
                {"parent", nullptr},
                {"autoSize", false},
                {"transparent", false},
                {"picture", nullptr}};
      // A component that is no control has no position, so its four geometry fields stay null
      // together.
      if (const auto* control = dynamic_cast<const classlib::TControl*>(component)) {
        c["left"] = control->Left();
        c["top"] = control->Top();
        c["width"] = control->Width();
        c["height"] = control->Height();
        if (const classlib::TWinControl* parent = control->Parent())
          c["parent"] = JsonText(parent->Name());
      }
      if (const auto* image = dynamic_cast<const classlib::TImage*>(component)) {
        c["autoSize"] = image->AutoSize();
        c["transparent"] = image->Transparent();
        const classlib::TBitmap& bitmap = image->Picture().Bitmap();
        // An image without a bitmap keeps its null picture, which tells it apart from one with a
        // real size.
        if (!bitmap.Empty())
          c["picture"] = {{"width", bitmap.Width()},
                          {"height", bitmap.Height()},
                          {"bitsPerPixel", bitmap.BitsPerPixel()}};
      }
      components.push_back(std::move(c));
    }
  }
  return {{"type", "splash"}, {"form", formJson}, {"components", components}};
}

namespace {

void RenderSplash(std::ostream& out, const Json& o) {
  const Json& form = o["form"];
  if (form.is_null()) {
    out << "no splash form\n";
  } else {
    // With the bounds set by CreateSplashForm this gives "form SplashForm (CLASS) at 302,244 size
    // 420x280, visible".
    out << "form " << PlainText(form["name"]) << " (" << PlainText(form["class"]) << ") at "
        << form["left"] << ',' << form["top"] << " size " << form["width"] << 'x' << form["height"]
        << ", " << (form.value("visible", false) ? "visible" : "hidden") << '\n';
  }
  for (const Json& c : o["components"]) {
    out << "  " << (PlainText(c["name"]).empty() ? "(unnamed)" : PlainText(c["name"])) << " ("
        << PlainText(c["class"]) << ')';
    // Testing left is enough, because DescribeSplash fills in left, top, width and height in one
    // step or not at all.
    if (!c["left"].is_null())
      out << " at " << c["left"] << ',' << c["top"] << " size " << c["width"] << 'x' << c["height"];
    if (!c["parent"].is_null()) out << " parent=" << PlainText(c["parent"]);
    if (c.value("autoSize", false)) out << " autoSize";
    if (c.value("transparent", false)) out << " transparent";
    // Prints for example " picture=420x280 24bpp" for a bitmap of that size and depth.
    if (const Json& p = c["picture"]; !p.is_null())
      out << " picture=" << p["width"] << 'x' << p["height"] << ' ' << p["bitsPerPixel"] << "bpp";
    out << '\n';
  }
}

}  // namespace

// Must run before a splash event is emitted in text mode; until then Output prints such an event
// as plain JSON.
void AddSplashText(Output& output) { output.AddRenderer("splash", RenderSplash); }

}  // namespace qzhost

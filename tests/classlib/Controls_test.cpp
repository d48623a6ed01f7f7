// Controls: parent lists, enabled and visible state, user input, focus, change notification,
// the right-click pop-up menu and TImage's AutoSize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/Resources.h"

namespace classlib {
namespace {

// Reads the list through ControlCount and Control(i), so a comparison with the result checks the
// order of the controls as well as which ones are there.
std::vector<TControl*> Children(const TWinControl& parent) {
  std::vector<TControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) children.push_back(parent.Control(i));
  return children;
}

// A control is in one parent's list at a time. Moving a to right must take it out of left and
// leave b there, and a null parent takes b out without putting it anywhere else.
TEST(ControlParent, SetParentMovesTheControlBetweenLists) {
  // The parents are declared before the controls, so they are destroyed after them.
  TWinControl left(nullptr), right(nullptr);
  TControl a(nullptr), b(nullptr);
  a.SetParent(&left);
  b.SetParent(&left);
  EXPECT_EQ(Children(left), (std::vector<TControl*>{&a, &b}));

  a.SetParent(&right);
  EXPECT_EQ(a.Parent(), &right);
  EXPECT_EQ(Children(left), (std::vector<TControl*>{&b}));
  EXPECT_EQ(Children(right), (std::vector<TControl*>{&a}));

  b.SetParent(nullptr);
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_EQ(left.ControlCount(), 0);
}

// Placing outer on inner would close a loop, and a walk up the Parent chain would then never end.
// The refused call must also change nothing, so the checks after the throws look for outer still
// without a parent and inner still in its list.
TEST(ControlParent, ControlCannotBePlacedOnItselfOrItsOwnChild) {
  TWinControl outer(nullptr), inner(nullptr);
  inner.SetParent(&outer);
  EXPECT_THROW(outer.SetParent(&outer), EInvalidOperation);
  EXPECT_THROW(outer.SetParent(&inner), EInvalidOperation);
  EXPECT_EQ(outer.Parent(), nullptr);
  EXPECT_EQ(Children(outer), (std::vector<TControl*>{&inner}));
}

// The inner block ends the life of gone while the parent lives on. The list must drop from two
// entries to one, or it would keep a pointer to a destroyed control.
TEST(ControlParent, DestroyedChildLeavesItsParent) {
  TWinControl parent(nullptr);
  TControl keep(nullptr);
  keep.SetParent(&parent);
  {
    TControl gone(nullptr);
    gone.SetParent(&parent);
    EXPECT_EQ(parent.ControlCount(), 2);
  }
  EXPECT_EQ(Children(parent), (std::vector<TControl*>{&keep}));
}

// Owning and parenting are separate relations: owner deletes child and grandchild, while parent
// only shows child. When parent dies first, child must lose its link to it, but the link between
// grandchild and child, which both still exist, has to stay.
TEST(ControlParent, DestroyedParentDestroysNoChildItDoesNotOwnAndUnlinksThem) {
  TComponent owner(nullptr);
  auto* child = new TWinControl(&owner);
  auto* grandchild = new TControl(&owner);
  grandchild->SetParent(child);
  {
    TWinControl parent(nullptr);
    child->SetParent(&parent);
  }
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(grandchild->Parent(), child);
  // The child still works; its later destruction touches no destroyed parent.
  child->SetLeft(3);
  EXPECT_EQ(child->Left(), 3);
}

// The form is the owner of both controls and also the top of their parent chain, so its
// destruction deletes them and unlinks them. There is nothing to expect by value here; the test
// passes when the teardown runs through without touching freed memory.
TEST(ControlParent, FormThatOwnsAndParentsItsControlsIsDestroyedCleanly) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* panel = new TWinControl(form.get());
  auto* label = new TControl(form.get());
  panel->SetParent(form.get());
  label->SetParent(panel);
  form.reset();  // AddressSanitizer reports any use of a destroyed parent
}

// Counts the state changes a native window would hear of.
class CountingView : public NativeView {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};

// Each case starts from the same state: bounds 1, 2, 30, 40, the text "x", visible, enabled and on
// parent. SetLeft(1) therefore changes nothing and gives 0 updates, while SetLeft(5) gives 1.
TEST(ControlChanges, SettersNotifyTheNativeViewOnlyOnARealChange) {
  TWinControl parent(nullptr);
  struct Case {
    const char* what;
    std::function<void(TControl&)> change;
    int updates;
  };
  const Case cases[] = {
      {"same bounds", [](TControl& c) { c.SetBounds(1, 2, 30, 40); }, 0},
      {"same left", [](TControl& c) { c.SetLeft(1); }, 0},
      {"new left", [](TControl& c) { c.SetLeft(5); }, 1},
      {"new width", [](TControl& c) { c.SetWidth(31); }, 1},
      {"same visible", [](TControl& c) { c.SetVisible(true); }, 0},
      {"hidden", [](TControl& c) { c.SetVisible(false); }, 1},
      {"same enabled", [](TControl& c) { c.SetEnabled(true); }, 0},
      {"disabled", [](TControl& c) { c.SetEnabled(false); }, 1},
      {"same text", [](TControl& c) { c.SetText("x"); }, 0},
      {"new text", [](TControl& c) { c.SetText("y"); }, 1},
      {"same parent", [&](TControl& c) { c.SetParent(&parent); }, 0},
      {"no parent", [](TControl& c) { c.SetParent(nullptr); }, 1},
  };
  for (const Case& c : cases) {
    TControl control(nullptr);
    control.SetBounds(1, 2, 30, 40);
    control.SetText("x");
    control.SetParent(&parent);
    // The view is attached after the setup calls, so that only the change under test is counted.
    CountingView view;
    control.SetNative(&view);
    c.change(control);
    EXPECT_EQ(view.updates, c.updates) << c.what;
  }
}

// A parent's view is told when a control joins or leaves it. The panel hears of edit arriving (1)
// and leaving (2), and the other panel hears only of the arrival (1).
TEST(ControlChanges, ParentsHearOfTheirControlsAndAFormOfItsFocus) {
  CountingView formView, panelView, otherView;  // outlive the controls that tell them
  TForm form(nullptr);
  TWinControl panel(&form), other(&form), edit(&form);
  panel.SetParent(&form);
  other.SetParent(&form);
  form.SetNative(&formView);
  panel.SetNative(&panelView);
  other.SetNative(&otherView);
  edit.SetParent(&panel);  // a native window for it is made on the panel's
  EXPECT_EQ(panelView.updates, 1);
  edit.SetParent(&other);  // both parents change
  EXPECT_EQ(panelView.updates, 2);
  EXPECT_EQ(otherView.updates, 1);
  // The form's view may have been told of earlier changes, so the check is on the difference: two
  // calls with the same control add one update.
  const int before = formView.updates;
  form.SetActiveControl(&edit);
  form.SetActiveControl(&edit);  // no change, nothing to tell
  EXPECT_EQ(formView.updates, before + 1);
}

// A form on screen with a panel holding a control, the chain that user input passes.
struct OnScreen {
  // The form comes first because panel and edit are constructed with its address as their owner.
  // Members are destroyed in reverse order, so both are gone before the form is.
  TForm form{nullptr};
  TWinControl panel{&form};
  TWinControl edit{&form};
  // Links edit to panel and panel to the form, then shows the form. Without Show, user input to
  // edit would be dropped, as the "form hidden" case below shows.
  OnScreen() {
    panel.SetParent(&form);
    edit.SetParent(&panel);
    form.Show();
  }
};

// One unusable link anywhere from the control up to the form is enough to drop the input. In the
// "parent hidden" case edit itself is untouched, yet it must refuse the click.
TEST(ControlInput, UserInputIsDroppedWhileTheControlOrAParentIsNotUsable) {
  struct Case {
    const char* what;
    std::function<void(OnScreen&)> setUp;
    bool usable;
  };
  const Case cases[] = {
      {"all usable", [](OnScreen&) {}, true},
      {"control disabled", [](OnScreen& s) { s.edit.SetEnabled(false); }, false},
      {"control hidden", [](OnScreen& s) { s.edit.SetVisible(false); }, false},
      {"parent disabled", [](OnScreen& s) { s.panel.SetEnabled(false); }, false},
      {"parent hidden", [](OnScreen& s) { s.panel.SetVisible(false); }, false},
      {"form hidden", [](OnScreen& s) { s.form.Hide(); }, false},
      {"form disabled", [](OnScreen& s) { s.form.SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    OnScreen screen;
    int clicks = 0, mouseDowns = 0;
    screen.edit.OnClick = [&](TObject*) { ++clicks; };
    screen.edit.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseDowns; };
    c.setUp(screen);

    // Usable and the return values of both input calls must agree, and the counters show that the
    // handler ran exactly when the call returned true.
    EXPECT_EQ(screen.edit.Usable(), c.usable) << c.what;
    EXPECT_EQ(screen.edit.UserClick(), c.usable) << c.what;
    EXPECT_EQ(screen.edit.UserMouseDown(TMouseButton::mbLeft, 0, 1, 1), c.usable) << c.what;
    EXPECT_EQ(clicks, c.usable ? 1 : 0) << c.what;
    EXPECT_EQ(mouseDowns, c.usable ? 1 : 0) << c.what;
  }
}

// Click does not ask whether the control is usable; that test belongs to UserClick. Here the
// control is disabled and has no parent, and its handler still runs with the control as the
// sender.
TEST(ControlInput, ClickByCodeRaisesOnClickEvenWhenDisabled) {
  TControl control(nullptr);
  control.SetEnabled(false);
  TObject* sender = nullptr;
  control.OnClick = [&](TObject* s) { sender = s; };
  control.Click();
  EXPECT_EQ(sender, &control);
}

// Only a right press with a menu attached opens the menu. The four presses log "right down" (no
// menu yet), "other down" twice (left and middle), then "right down" followed by "popup".
TEST(ControlInput, RightMouseDownOpensTheAttachedPopupMenuAfterOnMouseDown) {
  OnScreen screen;
  TPopupMenu menu(&screen.form);
  std::vector<std::string> events;
  menu.OnPopup = [&](TObject*) { events.push_back("popup"); };
  screen.edit.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int, int) {
    events.push_back(button == TMouseButton::mbRight ? "right down" : "other down");
  };

  screen.edit.UserMouseDown(TMouseButton::mbRight, 0, 4, 5);  // no menu attached yet
  screen.edit.SetPopupMenu(&menu);
  screen.edit.UserMouseDown(TMouseButton::mbLeft, 0, 4, 5);
  screen.edit.UserMouseDown(TMouseButton::mbMiddle, 0, 4, 5);
  screen.edit.UserMouseDown(TMouseButton::mbRight, ssShift, 7, 8);
  EXPECT_EQ(events, (std::vector<std::string>{"right down", "other down", "other down",
                                              "right down", "popup"}));
  // The menu remembers which control opened it and the point of the press that did so, 7 and 8,
  // not the 4 and 5 of the earlier presses.
  EXPECT_EQ(menu.PopupComponent(), &screen.edit);
  EXPECT_EQ(menu.PopupX(), 7);
  EXPECT_EQ(menu.PopupY(), 8);

  events.clear();
  // With the panel disabled, the press is refused before either the handler or the menu is
  // reached, so the log stays empty.
  screen.panel.SetEnabled(false);
  EXPECT_FALSE(screen.edit.UserMouseDown(TMouseButton::mbRight, 0, 1, 1));
  EXPECT_TRUE(events.empty());
}

// The form holds a single active control, so giving the focus to other takes it from edit without
// a separate call.
TEST(ControlFocus, SetFocusMakesTheControlItsFormsActiveControl) {
  OnScreen screen;
  TWinControl other(&screen.form);
  other.SetParent(&screen.form);

  screen.edit.SetFocus();
  EXPECT_TRUE(screen.edit.Focused());
  EXPECT_EQ(screen.form.ActiveControl(), &screen.edit);

  other.SetFocus();
  EXPECT_FALSE(screen.edit.Focused());
  EXPECT_TRUE(other.Focused());
}

// CanFocus is the question and SetFocus the attempt: where the first says no, the second throws.
// In the "not on a form" case edit keeps its parent, but the chain above it no longer reaches a
// form.
TEST(ControlFocus, SetFocusThrowsWhenTheControlCannotTakeIt) {
  struct Case {
    const char* what;
    std::function<void(OnScreen&)> setUp;
  };
  const Case cases[] = {
      {"disabled", [](OnScreen& s) { s.edit.SetEnabled(false); }},
      {"parent hidden", [](OnScreen& s) { s.panel.SetVisible(false); }},
      {"form not shown", [](OnScreen& s) { s.form.Hide(); }},
      {"not on a form", [](OnScreen& s) { s.panel.SetParent(nullptr); }},
  };
  for (const Case& c : cases) {
    OnScreen screen;
    c.setUp(screen);
    EXPECT_FALSE(screen.edit.CanFocus()) << c.what;
    try {
      screen.edit.SetFocus();
      // Reached only when SetFocus returns normally. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EInvalidOperation& error) {
      EXPECT_STREQ(error.what(), "Cannot focus a disabled or invisible window") << c.what;
    }
    EXPECT_FALSE(screen.edit.Focused()) << c.what;
  }
}

// Losing the focus must work from above too. In the "parent hidden" and "parent taken off the
// form" cases nothing is called on edit, so the change to the panel has to clear the focus of a
// control inside it.
TEST(ControlFocus, FocusIsGivenUpWhenTheControlCanNoLongerHaveIt) {
  struct Case {
    const char* what;
    std::function<void(OnScreen&)> change;
  };
  const Case cases[] = {
      {"disabled", [](OnScreen& s) { s.edit.SetEnabled(false); }},
      {"hidden", [](OnScreen& s) { s.edit.SetVisible(false); }},
      {"parent hidden", [](OnScreen& s) { s.panel.SetVisible(false); }},
      {"taken off the form", [](OnScreen& s) { s.edit.SetParent(nullptr); }},
      {"parent taken off the form", [](OnScreen& s) { s.panel.SetParent(nullptr); }},
  };
  for (const Case& c : cases) {
    OnScreen screen;
    screen.edit.SetFocus();
    c.change(screen);
    EXPECT_EQ(screen.form.ActiveControl(), nullptr) << c.what;
  }
}

// The form must not keep a pointer to a control that is gone. The box is owned by the form but
// deleted by hand, which also removes it from its owner, so the form does not delete it again.
TEST(ControlFocus, DestroyedFocusedControlLeavesNoActiveControlBehind) {
  OnScreen screen;
  auto* box = new TWinControl(&screen.form);
  box->SetParent(&screen.panel);
  box->SetFocus();
  delete box;
  EXPECT_EQ(screen.form.ActiveControl(), nullptr);

  // The same when the destroyed control is a container of the focused one.
  auto* container = new TWinControl(nullptr);
  // The container has no owner and so must be deleted here. The edit inside it belongs to the form
  // and outlives it: it loses both its parent and the focus.
  container->SetParent(&screen.form);
  screen.edit.SetParent(container);
  screen.edit.SetFocus();
  delete container;
  EXPECT_EQ(screen.form.ActiveControl(), nullptr);
  EXPECT_EQ(screen.edit.Parent(), nullptr);
}

// The bytes of a bitmap resource (no file header) of 24 bits per pixel.
std::vector<std::uint8_t> BitmapResource(std::int32_t width, std::int32_t height) {
  // The 40-byte header, then the rows; made at their whole size at once.
  const auto rowBytes = static_cast<std::size_t>((width * 24 + 31) / 32 * 4);
  // Rows are padded to a multiple of 4 bytes. For a width of 5, (5 * 24 + 31) / 32 * 4 gives 16
  // bytes for 15 bytes of pixels, and with a height of 3 the whole is 40 + 16 * 3 = 88 bytes. The
  // fill is meant for the rows; the header is cleared next.
  std::vector<std::uint8_t> bytes(40 + rowBytes * static_cast<std::size_t>(height), 0x7F);
  std::fill_n(bytes.begin(), 40, std::uint8_t{0});
  // Writes the low byte first, as the bitmap header requires on any machine: 40 becomes the bytes
  // 40, 0, 0, 0.
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  // This field and the next are two bytes wide; their high bytes are already zero from the
  // clearing above.
  bytes[12] = 1;   // planes
  bytes[14] = 24;  // bits per pixel
  return bytes;
}

class ImageTest : public ::testing::Test {
 protected:
  // The resource is registered before each test and removed after it. The bytes are a member, so
  // they outlive the registration.
  void SetUp() override { RegisterResource(module_, kRtBitmap, "PIC", bitmap_); }
  void TearDown() override { UnregisterResources(module_); }

  // The handle is derived from the address of kMarker. That is a static member, so it exists
  // before any fixture object even though it is declared further down.
  const HINSTANCE module_ = HInstanceOf(&kMarker);
  const std::vector<std::uint8_t> bitmap_ = BitmapResource(5, 3);
  static constexpr int kMarker = 0;
};

// Covers both orders. With AutoSize already on, loading resizes the control and keeps its position
// at 6, 7; with AutoSize off, loading leaves the width at 100 until the switch is turned on.
TEST_F(ImageTest, AutoSizeFollowsThePictureWhenItLoadsAndWhenSwitchedOn) {
  TImage sized(nullptr);
  sized.SetBounds(6, 7, 100, 100);
  sized.SetAutoSize(true);
  sized.Picture().LoadFromResourceName(module_, "PIC");
  EXPECT_EQ(sized.Width(), 5);
  EXPECT_EQ(sized.Height(), 3);
  EXPECT_EQ(sized.Left(), 6);
  EXPECT_EQ(sized.Top(), 7);

  TImage later(nullptr);
  later.SetBounds(0, 0, 100, 100);
  later.Picture().LoadFromResourceName(module_, "PIC");
  EXPECT_EQ(later.Width(), 100);
  later.SetAutoSize(true);
  EXPECT_EQ(later.Width(), 5);
  EXPECT_EQ(later.Height(), 3);
}

// An empty picture has no size to follow, so switching AutoSize on must not shrink the control to
// nothing.
TEST_F(ImageTest, AutoSizeWithAnEmptyPictureKeepsTheSize) {
  TImage image(nullptr);
  image.SetBounds(0, 0, 40, 30);
  image.SetAutoSize(true);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 30);
}

}  // namespace
}  // namespace classlib

// The UI model: layouts on portrait and landscape screens, hit testing across canvases,
// toggles and buttons pressed by name, window and text trace events, navigation and input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "support/TraceCapture.h"

namespace engine {
namespace {

// Builds small canvases in a World by hand and checks what the UI reports for them: resolved
// screen rectangles, the control under a point, clicks and toggles by name, traced window and text
// events, and keyboard or mouse input. Element places a RectTransform, MakeCanvas makes a root for
// it, and MakeButton adds an Image, a Button and a counting listener, so a test reads presses from
// plain ints. Screen size, keys and mouse are set through static calls and are not part of a
// World, so a test sets the screen it depends on and releases what it presses. Coordinates grow
// upward from the lower-left corner.
constexpr float kFrame = 1.f / 60.f;

void ExpectRect(const Rect& r, Rect want, float eps = 0.01f) {
  EXPECT_NEAR(r.x, want.x, eps);
  EXPECT_NEAR(r.y, want.y, eps);
  EXPECT_NEAR(r.width, want.width, eps);
  EXPECT_NEAR(r.height, want.height, eps);
}

// The size is added to the span between the anchors: with anchors {0, 0} and {1, 0}, {0, 300}
// gives the parent's full width and 300 units of height, while equal anchors make it the plain
// size. A null parent creates the object at the root.
GameObject* Element(World& w, const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
  GameObject* o = w.CreateGameObject(name, parent ? &parent->transform() : nullptr);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot(pivot);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return o;
}

// The scaler keeps its defaults, under which the tests expect one unit per pixel. Canvases of
// equal order are ranked by their place in the hierarchy, so the order of these calls matters to
// hit tests.
GameObject* MakeCanvas(World& w, const char* name, int order = 0) {
  GameObject* o = w.CreateGameObject(name);
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>()->SetSortingOrder(order);
  return o;
}

// Anchors and pivot are all {0, 0}, so pos is the button's lower-left corner measured from the
// parent's: {100, 100} with size {800, 300} covers x 100 to 900 and y 100 to 400. The listener
// keeps clicks as a raw pointer, so the counter has to live for as long as the button can be
// pressed. A null handler adds no listener.
Button* MakeButton(World& w, const char* name, GameObject* parent, Vector2 pos, Vector2 size, const char* handler,
                   int* clicks) {
  GameObject* o = Element(w, name, parent, {0, 0}, {0, 0}, pos, size, {0, 0});
  // A pointer hit lands on this image; RaycastAll counts graphics, not buttons.
  o->AddComponent<Image>();
  auto* b = o->AddComponent<Button>();
  if (handler) b->AddListener(handler, [clicks] { ++*clicks; });
  return b;
}

// "a:b" for each traced `ev`, from two of its fields.
std::vector<std::string> Pairs(const lunder_test::TraceCapture& trace, const char* ev, const char* a, const char* b) {
  std::vector<std::string> out;
  // Trace order is kept, so comparing the result also checks the sequence. Both fields must hold
  // strings, as get<std::string>() throws for other JSON types.
  for (auto& e : trace.Events(ev)) out.push_back(e[a].get<std::string>() + ":" + e[b].get<std::string>());
  return out;
}

// --- Layout -------------------------------------------------------------------------------

TEST(RectTransform, ResolvesOnPortraitAndLandscapeScreens) {
  struct Case {
    const char* what;
    int width, height;
    ScaleMode mode;
    float match;
    Rect button, holder;
  };
  // The button: 200 x 100 units, centred, 300 units above the middle. The holder: a
  // 300-unit band along the bottom edge.
  const Case cases[] = {
      {"portrait, pixels", 1080, 2400, ScaleMode::ConstantPixelSize, 0, {440, 1450, 200, 100}, {0, 0, 1080, 300}},
      {"landscape, pixels", 2400, 1080, ScaleMode::ConstantPixelSize, 0, {1100, 790, 200, 100}, {0, 0, 2400, 300}},
      {"portrait, fit width", 1080, 2400, ScaleMode::ScaleWithScreenSize, 0, {440, 1450, 200, 100}, {0, 0, 1080, 300}},
      {"landscape, fit height", 2400, 1080, ScaleMode::ScaleWithScreenSize, 1,
       {1143.75f, 680.625f, 112.5f, 56.25f}, {0, 0, 2400, 168.75f}},
      {"landscape, halfway", 2400, 1080, ScaleMode::ScaleWithScreenSize, 0.5f,
       {1088.197f, 819.508f, 223.607f, 111.803f}, {0, 0, 2400, 335.41f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen::SetSize(c.width, c.height);
    World w;
    GameObject* canvas = MakeCanvas(w, "MainMenu");
    auto* cv = canvas->GetComponent<Canvas>();
    cv->scaler.mode = c.mode;
    cv->scaler.referenceResolution = {1080, 1920};
    // The width and height ratios are blended logarithmically. On 2400 x 1080 they are 2400 / 1080
    // = 2.222 and 1080 / 1920 = 0.5625; a match of 0.5 gives sqrt(2.222 * 0.5625) = 1.118, so 200
    // units become 223.607 pixels. A plain average would give 1.392.
    cv->scaler.matchWidthOrHeight = c.match;
    GameObject* button = Element(w, "Start", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {200, 100});
    // With its pivot on the lower edge the band grows upward from y = 0; a centred pivot would
    // push half of it below the screen.
    GameObject* holder = Element(w, "Holder", canvas, {0, 0}, {1, 0}, {0, 0}, {0, 300}, {0.5f, 0});
    ExpectRect(button->GetComponent<RectTransform>()->ScreenRect(), c.button);
    ExpectRect(holder->GetComponent<RectTransform>()->ScreenRect(), c.holder);
  }
}

TEST(RectTransform, SafeAreaAnchorsPlaceThePageAndItsChildren) {
  Screen::SetSize(1080, 2400);
  // Has to come after SetSize, which would undo it. The rectangle leaves 60 pixels free at the
  // bottom and, as 60 + 2280 = 2340, another 60 at the top.
  Screen::SetSafeArea({0, 60, 1080, 2280});
  World w;
  GameObject* canvas = MakeCanvas(w, "GameOver");
  GameObject* page = Element(w, "PageContent", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* rt = page->GetComponent<RectTransform>();
  // What fitting a page to the safe area does: anchors from the safe area, offsets kept.
  const Rect safe = Screen::safeArea();
  rt->SetAnchorMin({safe.x / 1080.f, safe.y / 2400.f});
  rt->SetAnchorMax({safe.xMax() / 1080.f, safe.yMax() / 2400.f});
  EXPECT_NEAR(rt->anchorMin().y, 0.025f, 1e-6f);
  EXPECT_NEAR(rt->anchorMax().y, 0.975f, 1e-6f);
  ExpectRect(rt->ScreenRect(), {0, 60, 1080, 2280});
  // The header hangs from the page's top edge at y = 2340, not from the screen's, so its 200 units
  // span 2140 to 2340.
  GameObject* header = Element(w, "Header", page, {0, 1}, {1, 1}, {0, 0}, {0, 200}, {0.5f, 1});
  ExpectRect(header->GetComponent<RectTransform>()->ScreenRect(), {0, 2140, 1080, 200});
  Screen::SetSize(1080, 2400);  // resets the safe area for later tests
}

TEST(RectTransform, OffsetsMoveOneCornerAndScaleWorksAboutThePivot) {
  Screen::SetSize(1000, 1000);
  World w;
  GameObject* canvas = MakeCanvas(w, "Menu");
  GameObject* holder = Element(w, "Holder", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* rt = holder->GetComponent<RectTransform>();
  // Each offset is measured from its own anchor corner: the lower edge goes to 0 - 500 and the
  // upper one to 1000 - 100 = 900, which makes the height 1400.
  rt->SetOffsetMin({0, -500});
  rt->SetOffsetMax({0, -100});
  ExpectRect(rt->ScreenRect(), {0, -500, 1000, 1400});
  rt->SetOffsetMin({0, 0});  // the lower edge back on the parent's, the upper one stays
  ExpectRect(rt->ScreenRect(), {0, 0, 1000, 900});
  EXPECT_EQ(rt->offsetMax(), (Vector2{0, -100}));

  GameObject* hand = Element(w, "Hand", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  GameObject* finger = Element(w, "Finger", hand, {1, 1}, {1, 1}, {0, 0}, {20, 20});
  // The pivot is the centre, (500, 500), so 100 units become 60 and the corner lies at 470. The
  // finger's centre was 50 away from that pivot and is now 30 away, at 530; its 20 units become
  // 12, which puts its corner at 524.
  hand->transform().SetLocalScale({0.6f, 0.6f, 0.6f});
  ExpectRect(hand->GetComponent<RectTransform>()->ScreenRect(), {470, 470, 60, 60});
  // The child shrinks with its parent and moves toward the parent's pivot.
  ExpectRect(finger->GetComponent<RectTransform>()->ScreenRect(), {524, 524, 12, 12});
  // Moving the transform has to move the rectangle too. The hand's own scale does not act on its
  // position, so the left edge goes the full 50 units, from 470 to 520.
  hand->transform().SetLocalPosition({50, 0, 0});
  ExpectRect(hand->GetComponent<RectTransform>()->ScreenRect(), {520, 470, 60, 60});
}

// --- Hit testing ----------------------------------------------------------------------------

TEST(UIHitTest, TopmostCanvasDecidesAndPanelsBlockWhatLiesBeneath) {
  Screen::SetSize(1000, 1000);
  World w;
  int starts = 0, closes = 0;
  GameObject* menu = MakeCanvas(w, "MainMenu", 0);
  Button* start = MakeButton(w, "Start", menu, {100, 100}, {800, 300}, "Start_OnClick", &starts);
  // The shop's panel covers the full width from y 0 to 250. The start button reaches from y 100 to
  // 400, so it is covered below 250 and can be hit above.
  GameObject* shop = MakeCanvas(w, "Shop", 5);
  GameObject* panel = Element(w, "ShopHolder", shop, {0, 0}, {1, 0}, {0, 0}, {0, 250}, {0.5f, 0});
  panel->AddComponent<Image>();
  Button* close = MakeButton(w, "Close", panel, {850, 150}, {100, 80}, "CloseShop", &closes);
  GameObject* label = Element(w, "Label", &close->gameObject(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  label->AddComponent<Text>()->SetText("X");  // texts do not catch the pointer

  // A null expectation stands for two cases: empty space, and a graphic without a control, which
  // stops the search instead of letting it fall through to the menu.
  struct Probe { const char* what; Vector2 at; Selectable* expect; };
  const Probe probes[] = {
      {"the shop's button", {870, 170}, close},
      {"the shop's button, on its label", {900, 200}, close},
      {"the shop's panel covers the menu button", {500, 200}, nullptr},
      {"the menu button above the panel", {500, 350}, start},
      {"nothing there", {500, 900}, nullptr},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(UI::HitTest(p.at), p.expect);
  }
  // The whole stack is returned, even graphics that HitTest does not get to. The label lies over
  // this point too but is not counted.
  EXPECT_EQ(UI::RaycastAll({870, 170}).size(), 3u);  // close's image, the panel, start's image

  shop->GetComponent<Canvas>()->SetSortingOrder(-1);  // now under the menu
  EXPECT_EQ(UI::HitTest({500, 200}), start);
  shop->GetComponent<Canvas>()->SetSortingOrder(5);
  // HitTest gives nullptr for a control that is not interactable, so it has to be enabled again
  // before the next check can find it.
  start->SetInteractable(false);
  EXPECT_EQ(UI::HitTest({500, 350}), nullptr);
  start->SetInteractable(true);
  shop->SetActive(false);
  EXPECT_EQ(UI::HitTest({500, 200}), start);

  // Equal orders: the later window in the hierarchy is on top.
  GameObject* popup = MakeCanvas(w, "Popup", 0);
  int pops = 0;
  // Covers x 400 to 600 and y 150 to 250, so (500, 200) lies on both this button and the start
  // button.
  Button* ok = MakeButton(w, "Ok", popup, {400, 150}, {200, 100}, "Ok", &pops);
  EXPECT_EQ(UI::HitTest({500, 200}), ok);

  // The list runs from the bottom graphic to the top one. The shop's order of 5 would put its
  // graphics last, so the popup's image can end the list only because the hidden shop is left out.
  const auto list = UI::BuildDrawList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().graphic, start->gameObject().GetComponent<Image>());
  EXPECT_EQ(list.back().graphic, ok->gameObject().GetComponent<Image>());
}

TEST(UIHitTest, NestedCanvasWithItsOwnSortingDrawsAboveLaterWindows) {
  Screen::SetSize(1000, 1000);
  World w;
  int a = 0, b = 0;
  GameObject* hud = MakeCanvas(w, "Hud", 0);
  GameObject* badge = Element(w, "Badge", hud, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* nested = badge->AddComponent<Canvas>();
  nested->overrideSorting = true;
  // The orders are hud 0, window 3 and badge 10: the badge beats the window only while it sorts by
  // its own order.
  nested->SetSortingOrder(10);
  Button* inBadge = MakeButton(w, "BadgeButton", badge, {0, 0}, {200, 200}, "A", &a);
  GameObject* window = MakeCanvas(w, "Window", 3);
  MakeButton(w, "Behind", window, {0, 0}, {200, 200}, "B", &b);
  EXPECT_EQ(UI::HitTest({100, 100}), inBadge);
  nested->overrideSorting = false;  // back to the hud's order, under the window
  EXPECT_NE(UI::HitTest({100, 100}), inBadge);
}

// --- Controls by name ------------------------------------------------------------------------

TEST(UIByName, ClickFindsTheButtonByHandlerOrObjectAndRefusesAmbiguity) {
  World w;
  int pay = 0, ad = 0, rerun = 0, hidden = 0;
  GameObject* c = MakeCanvas(w, "Continue");
  MakeButton(w, "BuyRetry", c, {0, 0}, {10, 10}, "BuyRetry_OnClick", &pay);
  // Two buttons share one handler: their object names tell them apart.
  MakeButton(w, "ShowAd", c, {20, 0}, {10, 10}, "Ad_OnClick", &ad);
  MakeButton(w, "ShowAdBig", c, {40, 0}, {10, 10}, "Ad_OnClick", &ad);
  Button* gone = MakeButton(w, "Rerun", c, {60, 0}, {10, 10}, "Rerun", &rerun);
  MakeButton(w, "Hidden", c, {80, 0}, {10, 10}, "Hidden_OnClick", &hidden)->gameObject().SetActive(false);

  std::string err;
  // Handler names and object names are both searched; these two calls reach the same button, hence
  // pay == 2.
  EXPECT_TRUE(UI::ClickByName("BuyRetry_OnClick", &err));
  EXPECT_TRUE(UI::ClickByName("BuyRetry", &err));
  EXPECT_EQ(pay, 2);
  EXPECT_TRUE(UI::ClickByName("ShowAdBig", &err));
  EXPECT_EQ(ad, 1);
  EXPECT_TRUE(UI::ClickByName("Rerun", &err));  // handler and object share the name: one button
  EXPECT_EQ(rerun, 1);

  struct Refusal { const char* name; const char* mentions; };
  const Refusal refusals[] = {
      {"Ad_OnClick", "ShowAdBig"},  // ambiguous: names both candidates
      {"Hidden_OnClick", "Hidden_OnClick"},
      {"Nope", "Nope"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Cleared for each case, so that a message left from an earlier one cannot satisfy the search
    // below.
    err.clear();
    EXPECT_FALSE(UI::ClickByName(r.name, &err));
    EXPECT_NE(err.find(r.mentions), std::string::npos) << err;
  }
  gone->SetInteractable(false);
  EXPECT_FALSE(UI::ClickByName("Rerun", &err));
  // Both ad buttons count into this int, so 1 shows that the ambiguous name clicked neither of
  // them.
  EXPECT_EQ(ad, 1);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(rerun, 1);
}

TEST(Toggle, ChangeEventFiresWhenSetFromCodeByClickAndByName) {
  World w;
  GameObject* c = MakeCanvas(w, "Options");
  GameObject* o = Element(w, "Music", c, {0, 0}, {0, 0}, {0, 0}, {50, 50}, {0, 0});
  o->AddComponent<Image>();
  GameObject* check = Element(w, "Checkmark", o, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* mark = check->AddComponent<Image>();
  auto* t = o->AddComponent<Toggle>();
  t->graphic = mark;
  std::vector<bool> seen;
  t->AddListener("Music_OnChange", [&](bool on) { seen.push_back(on); });

  // The toggle starts out on, so this first call is a change and reaches the listener.
  t->SetIsOn(false);
  t->SetIsOn(false);  // no change, no event
  EXPECT_FALSE(mark->enabled());
  // Updates the checkmark but skips the listener. It also turns the toggle back on, which makes
  // the next call by name a change again.
  t->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(mark->enabled());
  std::string err;
  EXPECT_TRUE(UI::SetToggleByName("Music_OnChange", false, &err)) << err;
  EXPECT_TRUE(UI::SetToggleByName("Music", true, &err)) << err;
  EXPECT_TRUE(t->Click());
  // One entry each for the first SetIsOn(false), the two successful calls by name and the click,
  // which flips the toggle from on to off.
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
  EXPECT_FALSE(UI::SetToggleByName("Sfx_OnChange", true, &err));
}

// --- Trace -----------------------------------------------------------------------------------

TEST(UITrace, WindowsReportOpeningAndClosingAndTextsTheirValue) {
  // Declared outside the block so that it still records while the World is torn down at the
  // closing brace.
  lunder_test::TraceCapture trace;
  {
    World w;
    GameObject* menu = w.CreateGameObject("MainMenu");
    menu->AddComponent<Canvas>(/*traceAsWindow=*/true);
    GameObject* plain = w.CreateGameObject("Overlay");
    plain->AddComponent<Canvas>();  // not a window: never reported
    plain->SetActive(false);
    GameObject* loading = w.CreateGameObject("Loading");
    auto* lc = loading->AddComponent<Canvas>();
    // A canvas that is already visible reports its opening at the moment it is flagged.
    lc->SetTraceAsWindow(true);  // flagged after it was already shown

    GameObject* root = w.CreateGameObject("Screens");
    GameObject* shop = w.CreateGameObject("Shop", &root->transform());
    shop->AddComponent<Canvas>(true);
    root->SetActive(false);  // hidden with its parent
    root->SetActive(true);

    menu->SetActive(false);
    menu->SetActive(true);
    auto* text = w.CreateGameObject("creditText", &menu->transform())->AddComponent<Text>();
    // Setting an equal value is silent, so three calls leave two text events.
    text->SetText("12");
    text->SetText("12");
    text->SetText("13");
    w.Destroy(menu);
    w.Step(kFrame);
    loading->SetActive(false);
  }
  // The last close:Shop comes from the World's destruction, since nothing hides the shop after it
  // reopens. Loading is closed by then and is not reported a second time.
  EXPECT_EQ(Pairs(trace, "window", "op", "name"),
            (std::vector<std::string>{"open:MainMenu", "open:Loading", "open:Shop", "close:Shop", "open:Shop",
                                      "close:MainMenu", "open:MainMenu", "close:MainMenu", "close:Loading",
                                      "close:Shop"}));
  EXPECT_EQ(Pairs(trace, "text", "object", "value"), (std::vector<std::string>{"creditText:12", "creditText:13"}));
}

// --- Selection, navigation and input ---------------------------------------------------------

TEST(UINavigation, ArrowsTabAndSubmitMoveAndPressTheSelection) {
  Screen::SetSize(1000, 2000);
  World w;
  int starts = 0, shops = 0, options = 0, closes = 0;
  GameObject* menu = MakeCanvas(w, "MainMenu");
  // The centres are Start (500, 1550), Shop (500, 1250) and Options (800, 1250). The expected
  // moves follow from this layout: Shop is straight below Start, and Options is level with Shop on
  // its right.
  Button* start = MakeButton(w, "Start", menu, {400, 1500}, {200, 100}, "Start_OnClick", &starts);
  Button* shop = MakeButton(w, "Shop", menu, {400, 1200}, {200, 100}, "Shop_OnClick", &shops);
  Button* opts = MakeButton(w, "Options", menu, {700, 1200}, {200, 100}, "Options_OnClick", &options);
  Button* closer = MakeButton(w, "Close", menu, {0, 0}, {10, 10}, "Close", &closes);
  closer->isCancel = true;

  EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
  EXPECT_TRUE(UI::Navigate(MoveDirection::Down));  // nothing selected: the first control
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), &start->gameObject());
  EventSystem::SetSelectedGameObject(&start->gameObject());
  EXPECT_EQ(start->state(), SelectionState::Selected);

  struct Move { MoveDirection dir; Button* expect; };
  const Move moves[] = {
      {MoveDirection::Down, shop},   {MoveDirection::Right, opts}, {MoveDirection::Left, shop},
      {MoveDirection::Up, start},    {MoveDirection::Next, shop},  {MoveDirection::Previous, start},
  };
  for (const Move& m : moves) {
    EXPECT_TRUE(UI::Navigate(m.dir));
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), &m.expect->gameObject());
  }
  EXPECT_FALSE(UI::Navigate(MoveDirection::Up));  // nothing above the start button
  EXPECT_TRUE(UI::Submit());
  EXPECT_EQ(starts, 1);

  // The same through the frame's own input handling.
  InputFeed::SetKey(KeyCode::DownArrow, true);
  // Each key is held for one frame and let go before the next goes down. The arrow needs its own
  // frame first: it moves the selection from Start to Shop, so that Return presses Shop and starts
  // stays at 1.
  w.Step(kFrame);
  InputFeed::SetKey(KeyCode::DownArrow, false);
  InputFeed::SetKey(KeyCode::Return, true);
  w.Step(kFrame);
  InputFeed::SetKey(KeyCode::Return, false);
  // Escape presses the button marked isCancel, although Shop is the one selected.
  InputFeed::SetKey(KeyCode::Escape, true);
  w.Step(kFrame);
  InputFeed::SetKey(KeyCode::Escape, false);
  w.Step(kFrame);
  EXPECT_EQ(shops, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(starts, 1);
}

TEST(UIInput, AClickIsAPressAndAReleaseOnTheSameControl) {
  Screen::SetSize(1000, 1000);
  World w;
  int starts = 0, shops = 0;
  GameObject* menu = MakeCanvas(w, "MainMenu");
  Button* start = MakeButton(w, "Start", menu, {100, 100}, {200, 100}, "Start_OnClick", &starts);
  MakeButton(w, "Shop", menu, {500, 100}, {200, 100}, "Shop_OnClick", &shops);
  // Press and release get a frame each: with both changes made before a single Step, the button
  // would already be up when the World steps.
  auto press = [&](Vector2 down, Vector2 up) {
    InputFeed::SetMousePosition(down);
    InputFeed::SetMouseButton(0, true);
    w.Step(kFrame);
    InputFeed::SetMousePosition(up);
    InputFeed::SetMouseButton(0, false);
    w.Step(kFrame);
  };
  // The pointer may move between the two as long as both points lie on the button, here x 100 to
  // 300 and y 100 to 200.
  press({150, 150}, {160, 140});
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), &start->gameObject());
  press({150, 150}, {550, 150});  // dragged off onto another button: no click at all
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(shops, 0);
  press({900, 900}, {900, 900});  // pressing empty space clears the selection
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
  // Hovering is updated by a step with no mouse button involved.
  InputFeed::SetMousePosition({550, 150});
  w.Step(kFrame);
  EXPECT_EQ(w.System<UISystem>().hovered(), w.Find("Shop")->GetComponent<Button>());
}

}  // namespace
}  // namespace engine

// The desktop consent stand-in: status from its own answer file, a two-button dialog, and
// every outcome (not required, forced dialog, failed update, failing form) forceable.
#include "platform/ConsentStandIn.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Device.h"
#include "engine/Trace.h"
#include "StandInHost.h"

namespace platform {

namespace {

// A name's position is the value cast to ConsentMode in ParseConsentMode, and ConsentModeName
// indexes the table the same way, so a new mode must be added at the same position here and in the
// enum.
constexpr std::string_view kModeNames[] = {"auto", "not-required", "required", "update-fails", "form-fails"};

// The consent flag means something only while answered is true; a default value is "never asked",
// not a refusal.
struct StoredAnswer {
  bool answered = false;
  bool consent = false;
};

class ConsentStandIn;

class StandInConsentForm final : public ConsentForm {
 public:
  explicit StandInConsentForm(std::weak_ptr<ConsentStandIn> owner) : owner_(std::move(owner)) {}
  void Show(ConsentCallback dismissed) override;

 private:
  std::weak_ptr<ConsentStandIn> owner_;
};

// Callers go through three steps: update the information, load a form, show it. The update reads
// the answer file into answer_ and sets updated_, without which the status stays Unknown and
// loading fails. Showing the form leads to ShowDialog, whose buttons call Answer, which stores the
// choice and releases each waiting callback through the host. Instances must be owned by a
// shared_ptr, because forms and buttons are given weak_from_this().
class ConsentStandIn final : public Consent, public std::enable_shared_from_this<ConsentStandIn> {
 public:
  explicit ConsentStandIn(ConsentStandInOptions options) : options_(std::move(options)) {}

  void RequestConsentInfoUpdate(const ConsentRequestParameters&, ConsentCallback done) override {
    auto& host = ads::StandInHost::Get();
    if (options_.mode == ConsentMode::UpdateFails) {
      host.Post([done = std::move(done)] {
        done(ConsentError{"Consent information could not be updated (stand-in forced to fail)."});
      });
      return;
    }
    // The file is read before this call returns, so the status is already current then; only the
    // callback waits for the host's next update.
    Refresh();
    updated_ = true;
    host.Post([done = std::move(done)] { done(std::nullopt); });
  }

  // In form-fails mode this still reports true after an update, so the caller goes on to
  // LoadConsentForm and meets the forced failure there.
  bool IsConsentFormAvailable() const override { return updated_ && options_.mode != ConsentMode::NotRequired; }

  ConsentStatus GetConsentStatus() const override {
    if (!updated_) return ConsentStatus::Unknown;
    switch (options_.mode) {
      case ConsentMode::NotRequired: return ConsentStatus::NotRequired;
      // An answer read from the file does not count here: the dialog is due again in each run
      // until Answer has been called in that run.
      case ConsentMode::Required: return answeredThisLaunch_ ? ConsentStatus::Obtained : ConsentStatus::Required;
      case ConsentMode::FormFails: return ConsentStatus::Required;
      case ConsentMode::UpdateFails: return ConsentStatus::Unknown;
      case ConsentMode::Auto: break;
    }
    return answer_.answered ? ConsentStatus::Obtained : ConsentStatus::Required;
  }

  // False also covers "not asked yet" and "not required"; only a recorded refusal under an
  // Obtained status gives true.
  bool UserDeclined() const override {
    return GetConsentStatus() == ConsentStatus::Obtained && answer_.answered && !answer_.consent;
  }

  void LoadConsentForm(ConsentFormCallback done) override {
    auto& host = ads::StandInHost::Get();
    if (options_.mode == ConsentMode::FormFails || !updated_) {
      std::string why = updated_ ? "The consent form could not be loaded (stand-in forced to fail)."
                                 : "The consent form cannot be loaded before the consent information is updated.";
      host.Post([done = std::move(done), why = std::move(why)] { done(nullptr, ConsentError{why}); });
      return;
    }
    auto form = std::make_shared<StandInConsentForm>(weak_from_this());
    host.Post([done = std::move(done), form = std::move(form)] { done(form, std::nullopt); });
  }

  // The dialog: one at a time. A second Show while it is open waits for the same answer:
  // callers reload the form on every dismissal, so dismissing before the player answers
  // would have them ask again every frame while the dialog stays up.
  void ShowDialog(ConsentCallback dismissed) {
    // The window is asked rather than the pointer, since dialog_ stays set after the window has
    // closed.
    const bool open = dialog_ && dialog_->Open();
    // A dialog that went away unanswered (its world torn down) leaves its callers as they were.
    if (!open) dismissed_.clear();
    dismissed_.push_back(std::move(dismissed));
    if (open) return;
    std::weak_ptr<ConsentStandIn> self = weak_from_this();
    ads::WindowSpec layout;
    layout.name = "Consent";
    layout.placement = ads::WindowPlacement::Dialog;
    layout.texts = {{"ConsentTitle", "Your privacy"},
                  {"ConsentBody",
                   "We and our advertising partners would like to use your data to show you "
                   "personalised advertisements. You can change your answer at any time.",
                   4}};
    layout.buttons = {
        {"Consent_OnClick", "Consent", [self] { if (auto s = self.lock()) s->Answer(true); }, true},
        {"NoConsent_OnClick", "Do not consent", [self] { if (auto s = self.lock()) s->Answer(false); }, true},
    };
    dialog_ = ads::OpenWindow(layout);
  }

 private:
  std::filesystem::path FilePath() const {
    std::string dir = options_.dataDir.empty() ? engine::Application::persistentDataPath() : options_.dataDir;
    return std::filesystem::path(dir) / std::string(kConsentStandInFile);
  }

  // A missing or unreadable file means "not answered": the player is asked again, which is
  // the safe side of a lost answer.
  void Refresh() {
    // Resetting first means that each early return and each parse error below leaves the state
    // "not answered", even if an earlier refresh had found an answer.
    answer_ = {};
    std::string text, why;
    std::error_code ec;
    if (!std::filesystem::exists(FilePath(), ec)) return;
    if (!engine::ReadInputFile(FilePath().string(), text, why)) {
      engine::Debug::LogWarning("[Consent] Ignoring an unreadable answer file: " + why);
      return;
    }
    try {
      nlohmann::json j = nlohmann::json::parse(text);
      // Both fields must fit before either is taken. {"answered": true} alone counts as unanswered
      // without a warning, while a non-boolean "answered" makes value() throw and ends in the
      // warning below.
      if (j.is_object() && j.value("answered", false) && j.contains("consent") && j["consent"].is_boolean()) {
        answer_.answered = true;
        answer_.consent = j["consent"].get<bool>();
      }
    } catch (const std::exception& e) {
      engine::Debug::LogWarning(std::string("[Consent] Ignoring an unreadable answer file: ") + e.what());
    }
  }

  void Store() {
    const std::filesystem::path path = FilePath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The temporary file sits beside the target, so the rename stays within one file system, where
    // it can replace the old file in one step.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
      // The inner scope closes the stream before the rename, so buffered text has reached the file
      // and no open handle stands in the way of renaming it.
      std::ofstream out(tmp, std::ios::trunc);
      out << nlohmann::json{{"answered", true}, {"consent", answer_.consent}}.dump() << '\n';
      if (!out) {
        engine::Debug::LogWarning("[Consent] Could not write " + tmp.string() + "; the answer lasts this run only.");
        return;
      }
    }
    // Replace in one step so a crash never leaves half an answer behind.
    std::filesystem::rename(tmp, path, ec);
    if (ec) engine::Debug::LogWarning("[Consent] Could not store the answer: " + ec.message());
  }

  // The fields are set before Store, which writes answer_.consent. A failed write only logs, so
  // the callers are released either way.
  void Answer(bool consent) {
    answer_.answered = true;
    answer_.consent = consent;
    answeredThisLaunch_ = true;
    Store();
    if (engine::Trace::Enabled()) engine::Trace::Emit("ad", {{"op", "answered"}, {"consent", consent}});
    if (dialog_) dialog_->Close();
    // The list is emptied before the callbacks are handed over, so one answer serves each waiter
    // once: two Show calls and one click give two notifications, both without an error. Empty
    // callbacks are skipped.
    for (ConsentCallback& dismissed : std::exchange(dismissed_, {}))
      if (dismissed) ads::StandInHost::Get().Post([dismissed = std::move(dismissed)] { dismissed(std::nullopt); });
  }

  ConsentStandInOptions options_;
  StoredAnswer answer_;
  bool updated_ = false;
  bool answeredThisLaunch_ = false;
  std::unique_ptr<ads::StandInWindow> dialog_;
  std::vector<ConsentCallback> dismissed_;  // every Show waiting for the open dialog's answer
};

void StandInConsentForm::Show(ConsentCallback dismissed) {
  if (auto owner = owner_.lock()) {
    owner->ShowDialog(std::move(dismissed));
    return;
  }
  ads::StandInHost::Get().Post([dismissed = std::move(dismissed)] {
    dismissed(ConsentError{"The consent SDK that loaded this form is gone."});
  });
}

std::shared_ptr<Consent>& Installed() {
  static std::shared_ptr<Consent> sdk;
  return sdk;
}

}  // namespace

// The match is exact and case-sensitive: "form-fails" gives the mode at index 4, while "Required"
// gives nullopt.
std::optional<ConsentMode> ParseConsentMode(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kModeNames); ++i)
    if (text == kModeNames[i]) return static_cast<ConsentMode>(i);
  return std::nullopt;
}

// The mode must be one of the values the table covers, as the index is not checked.
std::string_view ConsentModeName(ConsentMode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }

std::shared_ptr<Consent> MakeConsentStandIn(const ConsentStandInOptions& options) {
  return std::make_shared<ConsentStandIn>(options);
}

void InstallConsentStandIn(const ConsentStandInOptions& options) { InstallConsentSdk(MakeConsentStandIn(options)); }

Consent& ConsentSdk() {
  auto& sdk = Installed();
  if (!sdk) sdk = MakeConsentStandIn({});
  return *sdk;
}

void InstallConsentSdk(std::shared_ptr<Consent> sdk) { Installed() = std::move(sdk); }

}  // namespace platform

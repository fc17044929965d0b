// GarmentIAPItem: binds a garment's record to its view and redraws the view from the
// wallet: requirement while unmet, price and buy button while not owned.
#include "game/screens/GarmentIAPItem.h"
#include <cctype>
#include "game/general/AudioCues.h"
#include "platform/Localisation.h"
#include "game/run/GameManager.h"
#include "game/screens/StoreUIManager.h"

namespace VantorGames {

// Binding keeps the product record, the two change callbacks write the name and redraw the
// controls from an ItemState, and a press on buy goes through the base's Buy() before the store,
// the sound and the credit counter follow. Each view part is checked for presence before it is
// touched.
void GarmentIAPItem::Initialise(const ProductRecord& record) {
  IAPItem::Initialise(record);
  _record = record;
}

void GarmentIAPItem::OnDescriptionChanged(const std::string& text) {
  if (nameText) nameText->SetText(platform::Localisation::ToUpper(DisplayName(text)));
}

void GarmentIAPItem::OnRedraw(const ItemState& state) {
  if (requirementText) {
    requirementText->SetText(_record.requirement.label);
    requirementText->gameObject().SetActive(!state.requirementMet);
  }
  if (priceText) {
    priceText->SetText(platform::Localisation::Format("FormattedCredits", state.price));
    priceText->gameObject().SetActive(!state.owned);
  }
  if (buyButton) {
    buyButton->gameObject().SetActive(!state.owned);
    // An unowned garment that is locked or too dear keeps its button on screen, but dead.
    buyButton->SetInteractable(state.requirementMet && state.affordable);
  }
  if (ownedMark) ownedMark->SetActive(state.owned);
}

void GarmentIAPItem::Buy_OnClick() {
  // A refused purchase ends here, so the store and counter hear only of real ones.
  if (!Buy()) return;
  if (StoreUIManager* store = StoreUIManager::Instance()) store->Bought(*this);
  AudioCues::Play("affirm1");
  if (GameManager* gm = GameManager::Instance()) gm->RefreshCredit();
}

std::string GarmentIAPItem::DisplayName(const std::string& assetName) {
  std::string out;
  for (char c : assetName) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) continue;
    // In "LeatherArms0" the A gets a space, while the leading L does not because out is still
    // empty.
    if (std::isupper(u) && !out.empty() && out.back() != ' ') out += ' ';
    out += c;
  }
  return out;
}

}  // namespace VantorGames

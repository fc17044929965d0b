// GarmentIAPItem: one garment in a department of the garment store — a wallet item view
// that also keeps the product record it was bound to, for its requirement.
#pragma once
#include <string>
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "game/general/CreditWallet.h"

namespace VantorGames {

class GarmentIAPItem : public IAPItem {
 public:
  // The view's parts, set by the scene; any may be absent.
  engine::Ref<engine::Text> nameText;         // the name the player reads
  engine::Ref<engine::Text> requirementText;  // what unlocks it, shown while that is not done
  engine::Ref<engine::Text> priceText;        // shown while not owned
  engine::Ref<engine::Button> buyButton;      // shown while not owned; live when it can be bought
  engine::Ref<engine::GameObject> ownedMark;  // shown once owned

  void Initialise(const ProductRecord& record) override;
  const ProductRecord& record() const { return _record; }

  // Buys the garment with credits; the counter on screen follows the new balance.
  void Buy_OnClick();

  // "LeatherArms0" reads as "Leather Arms": words split at capitals, the variant number dropped.
  static std::string DisplayName(const std::string& assetName);

 protected:
  void OnDescriptionChanged(const std::string& text) override;
  void OnRedraw(const ItemState& state) override;

 private:
  ProductRecord _record;
};

}  // namespace VantorGames

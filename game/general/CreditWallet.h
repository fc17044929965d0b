// The credit wallet: currency balances, player-data counters, owned items and the product
// catalogue (assets/products.json), kept in the platform's item store with every operation
// its own transaction. Reads come from memory. Each change is durable when its call
// returns, unless the file is busy (another process holds its lock) or cannot be written:
// then the change is kept in memory and written with the next change or at quit, so play
// never waits on the file.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace VantorGames {

inline constexpr const char* kWalletFileName = "wallet.sqlite";

struct RequirementPair {
  std::string Key;  // a player-data counter
  int Value = 0;    // the least it must hold
};

struct Requirement {
  std::vector<RequirementPair> pairs;  // all must hold; an empty list always passes
  std::string label;                   // what the player is told to do ("Reach 50 loops")
};

struct ProductRecord {
  std::string ID;
  std::string description;  // for a garment: its template name under its folder
  Requirement requirement;
  // Beyond what every product carries: the catalogue's own facts.
  std::string folder;       // "Arms" or "Hands" for garments
  int price = 0;            // credits
  bool ownedFromStart = false;
  engine::Color tint = engine::Color::white();  // the garment's main colour, for its template
};

// What an item view shows, read from the wallet.
struct ItemState {
  bool owned = false;
  bool requirementMet = false;
  bool affordable = false;  // the balance covers the price
  int price = 0;
};

// A shop element bound to one product. The wallet redraws every live view (shown or not)
// on RefreshItems. Derive from it and override OnRedraw to show the state.
class IAPItem : public engine::Component {
 public:
  // Binds the view: its description text becomes the record's description, unchanged, and
  // its product id the record's ID.
  virtual void Initialise(const ProductRecord& record);
  const std::string& productId() const { return productId_; }
  const std::string& descriptionText() const { return description_; }

  // Reads the wallet and calls OnRedraw.
  void Redraw();
  // Buys the product with credits (see CreditWallet::Purchase), then redraws every view.
  bool Buy();

 protected:
  virtual void OnDescriptionChanged(const std::string& text) {}
  virtual void OnRedraw(const ItemState& state) {}

 private:
  std::string productId_;
  std::string description_;
};

enum class PurchaseResult { Bought, AlreadyOwned, RequirementNotMet, NotEnoughCredits, UnknownProduct };
// "bought", "already-owned", "requirement-not-met", "not-enough-credits", "unknown-product"
std::string_view PurchaseResultName(PurchaseResult r);

class CreditWallet {
 public:
  static constexpr const char* kCredits = "credits";

  static int GetCurrency(const std::string& currencyId);
  // Adds a signed amount; the balance stops at 0 (and at the largest int). Returns it.
  static int AddCurrency(const std::string& currencyId, int amount);
  // Takes the price when the balance covers it; otherwise takes nothing and returns false.
  // A negative price is refused.
  static bool SpendCurrency(const std::string& currencyId, int price);
  static bool IsOwned(const std::string& productId);
  // True when every pair's counter exists and holds at least its value.
  static bool IsRequirementMet(const Requirement& requirement);
  static int AddPlayerData(const std::string& key, int amount);
  static std::optional<int> GetPlayerData(const std::string& key);
  // Redraws every item view from the stored state.
  static void RefreshItems();

  // Makes the product owned, paying its price in credits, when its requirement is met and
  // the balance covers the price; nothing changes otherwise. One transaction.
  static PurchaseResult Purchase(const std::string& productId);

  // The catalogue, in file order.
  static const std::vector<ProductRecord>& Products();
  static const ProductRecord* FindProduct(std::string_view productId);
  static std::vector<ProductRecord> ProductsIn(std::string_view folder);

  // --- Host ------------------------------------------------------------------------
  // Opens the wallet file and the catalogue. Until opened, the first use opens
  // <persistentDataPath>/wallet.sqlite (memory when no data folder is set) and
  // <streamingAssetsPath>/products.json. A corrupt wallet file is moved aside as the
  // preference store does with its own; one that cannot be used for another reason (a full
  // disk, a lock) is left untouched and the wallet runs from memory for this launch.
  static void Open(const std::string& databasePath, const std::string& cataloguePath);
  // Writes changes still waiting for the file, within a frame's patience; the host calls it
  // when the application is paused. False when they still wait.
  static bool Flush();
  // The same, waiting up to two seconds for a lock held elsewhere; the host calls it at quit.
  // False (logged) when they could not be written.
  static bool FlushAtExit();
  // Changes made this launch that the file does not hold yet.
  static bool HasUnsavedChanges();
  // Writes what is waiting (as FlushAtExit) and closes the file; Open does the same with a
  // wallet already open.
  static void Close();
  static std::string Location();  // the file in use, or "memory"
};

}  // namespace VantorGames

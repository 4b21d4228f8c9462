/*
 * Shows one bus at a time and lets the player buy or choose it. The browse and buy methods change
 * index or the save and then call CheckAllLocks, which redraws the whole page from those two, so
 * no separate display state has to be kept in step.
 */
#include "game/ui/busselection.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {
using engine::PlayerPrefs;

namespace {
// Ignores an index outside the list and empty slots, so Buses and Specs may be shorter than the
// range browsed.
void SetActive(const std::vector<engine::GameObject*>& list, int i, bool on) {
  if (i >= 0 && i < static_cast<int>(list.size()) && list[static_cast<size_t>(i)])
    list[static_cast<size_t>(i)]->SetActive(on);
}
// Save keys count from 1 while index counts from 0: index 0 is stored under "BusStatus1".
std::string StatusKey(int index) { return "BusStatus" + std::to_string(index + 1); }
}  // namespace

void busselection::Awake() { CheckAllLocks(); }

bool busselection::Owned() const { return PlayerPrefs::GetInt(StatusKey(index)) == 1; }

void busselection::hideAllBuses() {
  for (int i = 0; i < static_cast<int>(Buses.size()); ++i) {
    SetActive(Buses, i, false);
    SetActive(Specs, i, false);
  }
}

// Hiding everything first means the previous bus need not be remembered. The price text is
// refreshed only for a locked bus with a listed cost.
void busselection::CheckAllLocks() {
  hideAllBuses();
  SetActive(Buses, index, true);
  SetActive(Specs, index, true);
  if (totalCash) totalCash->text = std::to_string(PlayerPrefs::GetInt("Total_Coins"));
  if (Owned()) {
    if (BuyBtn) BuyBtn->SetActive(false);
    if (LockImage) LockImage->SetActive(false);
  } else {
    if (BuyBtn) BuyBtn->SetActive(true);
    if (Buscost && index >= 0 && index < static_cast<int>(bus_Actual_Costs.size()))
      Buscost->text = std::to_string(bus_Actual_Costs[static_cast<size_t>(index)]);
    if (LockImage) LockImage->SetActive(true);
  }
}

void busselection::NextBtn() {
  // The last step allowed is from 8 to 9, so browsing stops at the tenth bus without wrapping
  // round.
  if (index <= 8) ++index;
  CheckAllLocks();
}

void busselection::PrevBtn() {
  if (index > 0) --index;
  CheckAllLocks();
}

void busselection::BuyButton() {
  // A bus without a listed cost cannot be bought.
  if (index < 0 || index >= static_cast<int>(bus_Actual_Costs.size())) return;
  int price = bus_Actual_Costs[static_cast<size_t>(index)];
  int coins = PlayerPrefs::GetInt("Total_Coins");
  // Having exactly the price is enough: 5000 coins against a price of 5000 leaves 0.
  if (coins < price) return;
  engine::Log::Write("buy");
  PlayerPrefs::SetInt("Total_Coins", coins - price);
  PlayerPrefs::SetInt(StatusKey(index), 1);
  CheckAllLocks();
}

// Saves the zero-based index, unlike the ownership keys. A tap on a locked bus leaves the earlier
// choice in place.
void busselection::SelectBus() {
  if (Owned()) PlayerPrefs::SetInt("SelectBus", index);
}

void busselection::RegisterOperations(engine::OperationTable<busselection>& t) {
  t.Add("CheckAllLocks", &busselection::CheckAllLocks);
  t.Add("SelectBus", &busselection::SelectBus);
  t.Add("NextBtn", &busselection::NextBtn);
  t.Add("PrevBtn", &busselection::PrevBtn);
  t.Add("hideAllBuses", &busselection::hideAllBuses);
  t.Add("BuyButton", &busselection::BuyButton);
}

}  // namespace game

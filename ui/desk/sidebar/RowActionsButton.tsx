import { Button } from "../../controls";
import { menuPoints, type Point } from "./menuPlacement";
import { actionsLabel, sidebarTexts } from "./sidebarTexts";

/** A row's "⋯": opens the row's menu beside the button. */
export function RowActionsButton({ title, onMenu }: { title: string; onMenu: (point: Point) => void }) {
  return (
    <Button
      variant="quiet"
      size="small"
      className="sidebar-row__actions"
      aria-label={actionsLabel(title)}
      onPress={(event) => onMenu(menuPoints.actionsButton(event.target.getBoundingClientRect()))}
    >
      {sidebarTexts.actions}
    </Button>
  );
}

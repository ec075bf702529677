import { useVirtualizer } from "@tanstack/react-virtual";
import type { ReactNode, RefObject } from "react";
import type { SidebarRow } from "./sidebarRows";

export interface SidebarRowListProps {
  rows: readonly SidebarRow[];
  /** The element that scrolls the list. */
  scrollRef: RefObject<HTMLElement | null>;
  renderRow: (row: SidebarRow) => ReactNode;
}

// Close to what each line measures, so that the list's length is right before the lines in
// view have been measured; each drawn line is then measured.
function estimatedHeight(row: SidebarRow): number {
  const groupGap = row.firstOfGroup ? 12 : 0;
  switch (row.type) {
    case "heading":
      return groupGap + 20;
    case "empty":
    case "setAsideToggle":
    case "trashButton":
      return groupGap + 31;
    default:
      return groupGap + 49;
  }
}

/**
 * The sidebar's lines, drawn only where they are in view (and a few beyond), so a desk of
 * thousands of pieces opens as fast as a short one.
 */
export function SidebarRowList({ rows, scrollRef, renderRow }: SidebarRowListProps) {
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => estimatedHeight(rows[index]!),
    getItemKey: (index) => rows[index]!.key,
    overscan: 8,
  });
  return (
    <div className="desk-sidebar__rows" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => {
        const row = rows[item.index]!;
        return (
          <div
            key={item.key}
            ref={virtualizer.measureElement}
            data-index={item.index}
            data-group={row.group}
            data-first-of-group={row.firstOfGroup ? "" : undefined}
            data-nested={row.type === "piece" && row.nested ? "" : undefined}
            className="desk-sidebar__row"
            style={{ transform: `translateY(${item.start}px)` }}
          >
            {renderRow(row)}
          </div>
        );
      })}
    </div>
  );
}

import { createContext, useContext, useEffect } from "react";

// What the open piece's editor tells the screen around it: whether it is trimming a piece in
// conflict, which the conflict panel needs. Outside a screen (tests of a view alone) nobody
// listens.

export interface ScreenReports {
  reportTrimming(localId: string, trimming: boolean): void;
}

const silent: ScreenReports = { reportTrimming: () => undefined };

export const ScreenReportsContext = createContext<ScreenReports>(silent);

/** Tells the screen whether the piece is being trimmed, for as long as the caller is mounted. */
export function useReportTrimming(localId: string, trimming: boolean): void {
  const { reportTrimming } = useContext(ScreenReportsContext);
  useEffect(() => {
    reportTrimming(localId, trimming);
    return () => reportTrimming(localId, false);
  }, [reportTrimming, localId, trimming]);
}

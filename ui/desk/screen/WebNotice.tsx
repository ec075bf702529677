import { useEffect, useRef } from "react";
import { Button } from "../../controls";
import { buildSettings } from "../../platform/buildSettings";
import "./notice.css";

/** Where the service lives on the web, for the writer to open in their browser. */
export function WebNotice({ onClose }: { onClose: () => void }) {
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => close.current?.focus(), []);
  return (
    <div className="notice-box" role="dialog" aria-modal="false" aria-labelledby="web-notice-text" data-notice="web">
      <p id="web-notice-text" className="notice-box__text">
        Kovani on the web: {buildSettings().apiBaseUrl} — open it in your browser.
      </p>
      <Button ref={close} size="small" onPress={onClose}>
        Close
      </Button>
    </div>
  );
}

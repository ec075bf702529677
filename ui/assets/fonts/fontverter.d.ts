declare module "fontverter" {
  export function convert(font: Uint8Array, toFormat: "truetype" | "sfnt" | "woff" | "woff2"): Promise<Buffer>;
}

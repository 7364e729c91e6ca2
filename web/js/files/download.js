// Offers a file to the user as a browser download: nothing is kept on disk
// but what the user saves.
export function offerDownload(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  // A big sheet's file is tens of megabytes; let it go once the download has long begun.
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

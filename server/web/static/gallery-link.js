// The class page's gallery link: one press copies it; where the browser lets no page write to
// the clipboard (a school server on plain http), the link is selected to copy by hand.
const copy = document.getElementById('gallery-copy');
const link = document.getElementById('gallery-link');
const said = document.getElementById('gallery-copied');

function selectLink() {
  const range = document.createRange();
  range.selectNodeContents(link);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

copy.addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(link.href);
    said.textContent = copy.dataset.copied;
  } catch {
    selectLink();
    said.textContent = copy.dataset.failed;
  }
});

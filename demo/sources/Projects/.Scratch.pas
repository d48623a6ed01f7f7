unit Scratch;

interface

procedure RunScratch;

implementation

procedure RunScratch;
begin
  WriteLn('Scratch');
end;

end.

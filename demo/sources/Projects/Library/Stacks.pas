unit Stacks;

interface

procedure RunStacks;

implementation

procedure RunStacks;
begin
  WriteLn('Stacks');
end;

end.
